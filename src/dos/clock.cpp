#include "dos/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vigilor {

namespace {

// The pause counts 18.2 ticks a second, as the PC's timer does.
constexpr double PauseTicksPerSecond = 18.2;
// A wait for a key only is slept in slices of this length, so the host never sees a deadline
// it cannot turn into a timeout.
constexpr double KeyWaitSliceSeconds = 3600.0;

std::int64_t TickAt(double seconds) {
  return static_cast<std::int64_t>(std::floor(seconds / TickSeconds));
}

// The first moment at which the counter reads tick; the product alone may round below it.
double TickStart(std::int64_t tick) {
  double start = static_cast<double>(tick) * TickSeconds;
  while (TickAt(start) < tick) start = std::nextafter(start, HUGE_VAL);
  return start;
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

std::int64_t Clock::TickCount() {
  return TickAt(host_.MonotonicSeconds());
}

void Clock::WaitTicks(int count) {
  if (count <= 0) return;
  // The n-th change of the counter is the start of tick seen + n: one sleep serves them all,
  // so a long delay costs one wake-up, not one a tick.
  const std::int64_t target = TickCount() + count;
  while (TickCount() < target) SleepUntil(TickStart(target));
}

void Clock::SleepUntil(double untilSeconds) {
  while (host_.MonotonicSeconds() < untilSeconds) host_.SleepUntil(untilSeconds);
}

namespace {

// Held for a pause: nothing reads the mouse there, and its reports are no keys.
class MouseReportsOff {
 public:
  explicit MouseReportsOff(Host& host) : host_(host) { host_.SetMouseReports(false); }
  ~MouseReportsOff() { host_.SetMouseReports(true); }
  MouseReportsOff(const MouseReportsOff&) = delete;
  MouseReportsOff& operator=(const MouseReportsOff&) = delete;

 private:
  Host& host_;
};

}  // namespace

void Clock::PauseSeconds(int seconds) {
  if (seconds < 0) return;
  const MouseReportsOff mouseOff(host_);
  // Input already waiting must not end the pause, and it is not read here: the pause ends
  // when more arrives, and every key stays where it is for the next PollKey.
  const std::size_t waitingBefore = host_.InputBytesWaiting();
  const double end = host_.MonotonicSeconds() + seconds * TickSeconds * PauseTicksPerSecond;
  for (;;) {
    const double now = host_.MonotonicSeconds();
    if (seconds > 0 && now >= end) return;
    // Without a keyboard (none, or a terminal that hung up meanwhile) no key can end a wait
    // for a key: it would last forever.
    if (seconds == 0 && !host_.HasKeyboard()) return;
    const double until = seconds > 0 ? end : now + KeyWaitSliceSeconds;
    if (waitingBefore == 0) {
      if (host_.WaitForInput(until)) return;
    } else {
      // Input that is ready keeps a wait for input from sleeping, so more is looked for at
      // each tick.
      host_.SleepUntil(std::min(until, now + TickSeconds));
      if (host_.InputBytesWaiting() > waitingBefore) return;
    }
  }
}

std::string Clock::DateText() {
  const LocalTime now = host_.LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string Clock::TimeText() {
  LocalTime now = host_.LocalNow();
  if (now.hundredths >= 50) {
    // Carried up to the hour; past 23:59:59 the clock reads midnight.
    if (++now.second == 60) {
      now.second = 0;
      if (++now.minute == 60) {
        now.minute = 0;
        if (++now.hour == 24) now.hour = 0;
      }
    }
  }
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

}  // namespace vigilor
