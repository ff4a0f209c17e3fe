// The host of the machine the program was built for: a POSIX terminal (host/posix/, for every
// member of the family) or the Windows console (host/windows/). Each host defines this class
// once; nothing above the host seam knows which one it got.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/host.h"

namespace vigilor {

class ConsoleHost : public Host {
 public:
  ConsoleHost();
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // The screen to mirror; set once, before the program draws.
  void AttachScreen(const ScreenBuffer& screen);
  // Ends the run: the terminal or console shows the final screen and gets its modes back;
  // when standard output is neither, the final screen is written to it as plain text.
  void Finish();

  double MonotonicSeconds() override;
  LocalTime LocalNow() override;
  void SleepUntil(double untilSeconds) override;
  bool WaitForInput(double untilSeconds) override;
  std::size_t InputBytesWaiting() override;
  std::string ReadAvailableInput() override;
  bool HasKeyboard() const override;
  void SetMouseReports(bool on) override;
  void StartTone(int frequency, double seconds) override;
  void ShowScreen() override;

 private:
  // Shows the screen when the program holds the terminal or console (a POSIX terminal is
  // taken while the run is in its foreground); false in the background, where nothing is
  // drawn and no key is taken.
  bool ShowAndHold();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vigilor
