// A host for a run that only reads files: no terminal taken, nothing drawn, no key, no tone,
// and no time spent. The set-up check runs the program's own reading code on it.
#pragma once

#include "host/host.h"

namespace vigilor {

class QuietHost final : public Host {
 public:
  double MonotonicSeconds() override { return 0; }
  LocalTime LocalNow() override { return {}; }
  void SleepUntil(double /*untilSeconds*/) override {}
  bool WaitForInput(double /*untilSeconds*/) override { return false; }
  std::size_t InputBytesWaiting() override { return 0; }
  std::string ReadAvailableInput() override { return {}; }
  bool HasKeyboard() const override { return false; }
  void StartTone(int /*frequency*/, double /*seconds*/) override {}
  void ShowScreen() override {}
};

}  // namespace vigilor
