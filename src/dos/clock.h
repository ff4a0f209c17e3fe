// The PC clock: a tick counter at 18.2 ticks a second, delays counted in ticks, a pause that a
// key can end, and the date and time texts.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace vigilor {

// One tick of the PC timer: 65536 / 1193182 seconds.
inline constexpr double TickSeconds = 65536.0 / 1193182.0;

class Clock {
 public:
  explicit Clock(Host& host) : host_(host) {}

  // floor(monotonic time / TickSeconds).
  std::int64_t TickCount();
  // Waits for n changes of the tick counter; 0 returns at once. Keys typed meanwhile stay
  // unread.
  void WaitTicks(int count);
  // Waits n seconds, or until input arrives during the pause; n = 0 waits for input only.
  // Nothing is read: the key stays for PollKey (or, at the end of the run, for the shell).
  void PauseSeconds(int seconds);
  // Sleeps until the monotonic clock reaches untilSeconds; keys typed meanwhile stay unread.
  void SleepUntil(double untilSeconds);

  std::string DateText();  // MM-DD-YYYY
  std::string TimeText();  // HH:MM:SS, hundredths rounded

 private:
  Host& host_;
};

}  // namespace vigilor
