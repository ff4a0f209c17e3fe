#include "platform/clock.h"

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
  while (host_.MonotonicSeconds() < untilSeconds) {
    if (host_.WaitForInput(untilSeconds)) keyboard_.PumpInput();
  }
}

void Clock::PauseSeconds(int seconds) {
  if (seconds < 0) return;
  // Without a keyboard no key can end a wait for a key: it would last forever.
  if (seconds == 0 && !host_.HasKeyboard()) return;
  // Keys typed before the pause are taken in first: they must not end it.
  keyboard_.PumpInput();
  const std::size_t keysBefore = keyboard_.KeysWaiting();
  const double end = host_.MonotonicSeconds() + seconds * TickSeconds * PauseTicksPerSecond;
  // Input that brought no key may be the start of a sequence (a lone Escape) that the decoder
  // delivers only once its timeout has passed, so the next look comes soon after that.
  bool expiring = false;
  for (;;) {
    const double now = host_.MonotonicSeconds();
    if (seconds > 0 && now >= end) return;
    double until = seconds > 0 ? end : now + KeyWaitSliceSeconds;
    if (expiring) until = std::min(until, now + 2 * KeyDecoder::EscapeTimeoutSeconds);
    const bool ready = host_.WaitForInput(until);
    if (!ready && !expiring) continue;
    keyboard_.PumpInput();
    if (keyboard_.KeysWaiting() > keysBefore) return;
    expiring = ready;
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
