// The host on a POSIX system: the monotonic clock, the terminal (raw keys, mouse reporting,
// the screen mirrored with the fewest bytes) and the sound device. One restore path serves a
// normal end and the signals that end the program.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/host.h"

namespace vigilor {

class PosixHost : public Host {
 public:
  PosixHost();
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  // The screen to mirror; set once, before the program draws.
  void AttachScreen(const ScreenBuffer& screen);
  // Ends the run: the terminal shows the final screen and is restored; without a terminal the
  // final screen is written to standard output as plain text.
  void Finish();

  double MonotonicSeconds() override;
  LocalTime LocalNow() override;
  void SleepUntil(double untilSeconds) override;
  bool WaitForInput(double untilSeconds) override;
  std::size_t InputBytesWaiting() override;
  std::string ReadAvailableInput() override;
  bool HasKeyboard() const override;
  void StartTone(int frequency, double seconds) override;
  void ShowScreen() override;

 private:
  // Shows the screen when the program holds the terminal (taking it when it is in the
  // foreground); false in the background, where nothing is drawn and no key is taken.
  bool ShowAndHold();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vigilor
