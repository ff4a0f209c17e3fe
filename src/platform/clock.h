// The PC clock: a tick counter at 18.2 ticks a second, delays counted in ticks, a pause that a
// key can end, and the date and time texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/keyboard.h"

namespace vigilor {

// One tick of the PC timer: 65536 / 1193182 seconds.
inline constexpr double TickSeconds = 65536.0 / 1193182.0;

class Clock {
 public:
  Clock(Host& host, Keyboard& keyboard) : host_(host), keyboard_(keyboard) {}

  // floor(monotonic time / TickSeconds).
  std::int64_t TickCount();
  // Waits for n changes of the tick counter; 0 returns at once.
  void WaitTicks(int count);
  // Waits n seconds, or until a key arrives during the pause (the key stays for PollKey);
  // n = 0 waits for a key only.
  void PauseSeconds(int seconds);
  // Sleeps until the monotonic clock reaches untilSeconds, taking in keys as they arrive.
  void SleepUntil(double untilSeconds);

  std::string DateText();  // MM-DD-YYYY
  std::string TimeText();  // HH:MM:SS, hundredths rounded

 private:
  Host& host_;
  Keyboard& keyboard_;
};

}  // namespace vigilor
