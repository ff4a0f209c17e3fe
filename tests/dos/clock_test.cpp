#include "dos/clock.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dos/keyboard.h"
#include "support/fake_host.h"

namespace vigilor {
namespace {

using testing::FakeHost;

constexpr double PauseSecondsPerSecond = 18.2 * TickSeconds;

struct ClockOn {
  explicit ClockOn(double start) : host(start) {}
  FakeHost host;
  Keyboard keyboard{host};
  Clock clock{host};
};

TEST(ClockTest, TickCountIsMonotonicTimeInTicks) {
  ClockOn c(1000.0);
  EXPECT_EQ(c.clock.TickCount(), static_cast<std::int64_t>(std::floor(1000.0 / TickSeconds)));
}

// The PC timer's period, written out rather than taken from TickSeconds: 65536 / 1193182 s,
// 18.2065 ticks a second. An hour is 65543 ticks; 182 ticks last 9.9964 s.
TEST(ClockTest, TickIsThePcTimersPeriod) {
  EXPECT_NEAR(TickSeconds, 0.0549254, 1e-7);
  EXPECT_NEAR(1.0 / TickSeconds, 18.2065, 1e-4);
  ClockOn atHour(3600.0);
  EXPECT_EQ(atHour.clock.TickCount(), 65543);
  ClockOn atZero(0.0);
  atZero.clock.WaitTicks(182);
  EXPECT_NEAR(atZero.host.Now(), 9.9964, 1e-4);
}

// Starts just after a tick, in the middle of one, and exactly on a boundary.
TEST(ClockTest, WaitTicksLastsBetweenNMinusOneAndNTicks) {
  const double boundary = std::ceil(1000.0 / TickSeconds) * TickSeconds;
  for (const double start : {boundary + 1e-6, boundary + TickSeconds / 2, boundary}) {
    for (const int count : {1, 16}) {
      ClockOn c(start);
      const std::int64_t before = c.clock.TickCount();
      c.clock.WaitTicks(count);
      const double elapsed = c.host.Now() - start;
      EXPECT_GE(elapsed, (count - 1) * TickSeconds - 1e-9) << start << " " << count;
      EXPECT_LE(elapsed, count * TickSeconds + 1e-9) << start << " " << count;
      EXPECT_EQ(c.clock.TickCount(), before + count);
    }
  }
}

TEST(ClockTest, WaitTicksZeroReturnsAtOnce) {
  ClockOn c(1000.0);
  c.clock.WaitTicks(0);
  EXPECT_EQ(c.host.Now(), 1000.0);
}

// Type-ahead stays in the host's input, where the shell finds it when the program ends.
TEST(ClockTest, SleepingLeavesTheKeysThatArriveUnread) {
  ClockOn c(1000.0);
  c.host.ScheduleInput(1000.1, "a");
  c.clock.WaitTicks(16);
  c.clock.SleepUntil(1002.0);
  EXPECT_EQ(c.host.InputBytesWaiting(), 1u);
  EXPECT_EQ(c.keyboard.PollKey(), "a");
}

TEST(PauseSecondsTest, AKeyDuringThePauseEndsItAndStaysUnread) {
  ClockOn c(1000.0);
  c.host.ScheduleInput(1001.0, "x");
  c.clock.PauseSeconds(5);
  EXPECT_NEAR(c.host.Now(), 1001.0, 0.01);
  EXPECT_EQ(c.host.InputBytesWaiting(), 1u);
  EXPECT_EQ(c.keyboard.PollKey(), "x");
  EXPECT_EQ(c.keyboard.PollKey(), "");
}

// Input already waiting keeps the host's wait for input from sleeping: the pause must look
// again at every tick, end only on new input, and read nothing.
TEST(PauseSecondsTest, AKeyWaitingBeforeThePauseDoesNotShortenIt) {
  ClockOn c(1000.0);
  c.host.ScheduleInput(999.0, "k");
  c.clock.PauseSeconds(5);
  EXPECT_NEAR(c.host.Now(), 1000.0 + 5 * PauseSecondsPerSecond, 1e-6);
  EXPECT_EQ(c.keyboard.PollKey(), "k");

  ClockOn more(1000.0);
  more.host.ScheduleInput(999.0, "k");
  more.host.ScheduleInput(1002.0, "m");
  more.clock.PauseSeconds(5);
  EXPECT_NEAR(more.host.Now(), 1002.0, TickSeconds + 1e-6);
  EXPECT_EQ(more.host.InputBytesWaiting(), 2u);
}

// The pause ends when the byte arrives; the decoder delivers a lone Escape once no sequence
// can follow it.
TEST(PauseSecondsTest, ALoneEscapeEndsThePauseAndComesOnceItsTimeIsUp) {
  ClockOn c(1000.0);
  c.host.ScheduleInput(1001.0, "\x1b");
  c.clock.PauseSeconds(5);
  EXPECT_NEAR(c.host.Now(), 1001.0, 0.01);
  EXPECT_EQ(c.keyboard.PollKey(), "");
  c.host.Advance(2 * KeyDecoder::EscapeTimeoutSeconds);
  EXPECT_EQ(c.keyboard.PollKey(), "\x1b");
}

TEST(PauseSecondsTest, ZeroWaitsForAKeyOnly) {
  ClockOn c(1000.0);
  c.host.ScheduleInput(1000.0 + 7200, "q");
  c.clock.PauseSeconds(0);
  EXPECT_NEAR(c.host.Now(), 1000.0 + 7200, 0.01);
  EXPECT_EQ(c.keyboard.PollKey(), "q");
}

TEST(PauseSecondsTest, ZeroWithoutAKeyboardReturnsAtOnce) {
  ClockOn c(1000.0);
  c.host.SetKeyboard(false);
  c.clock.PauseSeconds(0);
  EXPECT_EQ(c.host.Now(), 1000.0);
}

// The wait for a key looks at the keyboard once an hour: one that has gone ends it then,
// instead of never.
TEST(PauseSecondsTest, ZeroEndsOnceTheKeyboardHasGone) {
  ClockOn c(1000.0);
  c.host.ScheduleAction(1000.0 + 60, [&] { c.host.SetKeyboard(false); });
  c.clock.PauseSeconds(0);
  EXPECT_LE(c.host.Now(), 1000.0 + 3600);
}

TEST(PauseSecondsTest, WithoutAKeyboardTheFullTimePasses) {
  ClockOn c(1000.0);
  c.host.SetKeyboard(false);
  c.host.ScheduleInput(1001.0, "x");
  c.clock.PauseSeconds(10);
  EXPECT_NEAR(c.host.Now(), 1000.0 + 10 * PauseSecondsPerSecond, 1e-6);
}

TEST(ClockTextTest, DateAndRoundedTime) {
  const struct {
    LocalTime time;
    const char* date;
    const char* clock;
  } cases[] = {
      {{2026, 12, 22, 10, 15, 59, 60}, "12-22-2026", "10:16:00"},
      {{2026, 1, 2, 10, 15, 30, 49}, "01-02-2026", "10:15:30"},
      {{2026, 1, 2, 9, 59, 59, 50}, "01-02-2026", "10:00:00"},
      {{2026, 12, 31, 23, 59, 59, 99}, "12-31-2026", "00:00:00"},
      {{1999, 7, 4, 0, 0, 0, 0}, "07-04-1999", "00:00:00"},
  };
  for (const auto& c : cases) {
    ClockOn on(1000.0);
    on.host.SetLocalTime(c.time);
    EXPECT_EQ(on.clock.DateText(), c.date);
    EXPECT_EQ(on.clock.TimeText(), c.clock);
  }
}

}  // namespace
}  // namespace vigilor
