/*
 * Plays tones on a fake host whose clock starts at 1000 seconds, then checks which tones reached
 * it, when and for how long. Durations go in as ticks and arrive as seconds, scaled by
 * TickSeconds. A tone waits for the one before it to end, so the host's clock shows the delay.
 */
#include "dos/sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dos/run_time_error.h"
#include "support/fake_host.h"

namespace vigilor {
namespace {

using testing::FakeHost;

class SoundTest : public ::testing::Test {
 protected:
  // The order of these members matters: clock is built on host, and sound on both.
  FakeHost host{1000.0};
  Clock clock{host};
  Sound sound{host, clock};
};

TEST_F(SoundTest, FrequencyAndDurationOutsideTheRangeAreError5) {
  const struct {
    // 36 and 32768 lie one step outside the accepted 37 to 32767. NaN compares false with every
    // number, so a test for ticks below zero alone would let it through.
    int frequency;
    double ticks;
  } bad[] = {{36, 1}, {32768, 1}, {0, 1}, {440, -0.5}, {440, std::nan("")}};
  for (const auto& b : bad) {
    try {
      sound.PlayTone(b.frequency, b.ticks);
      ADD_FAILURE() << b.frequency << " Hz, " << b.ticks << " ticks played";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.ErrorNumber(), 5);
    }
  }
  EXPECT_TRUE(host.Tones().empty());
}

TEST_F(SoundTest, RangeEndsSound) {
  sound.PlayTone(37, 0.5);
  sound.PlayTone(32767, 1);
  ASSERT_EQ(host.Tones().size(), 2u);
  EXPECT_EQ(host.Tones()[0].frequency, 37);
  EXPECT_DOUBLE_EQ(host.Tones()[0].seconds, 0.5 * TickSeconds);
  EXPECT_EQ(host.Tones()[1].frequency, 32767);
}

TEST_F(SoundTest, TonesPlayOneAfterTheOtherAndTheLastReturnsAtOnce) {
  sound.PlayTone(440, 2);
  sound.PlayTone(880, 1);
  sound.PlayTone(660, 3);
  // The third call returned when the second tone ended, before its own tone is over.
  EXPECT_NEAR(host.Now(), 1000.0 + 3 * TickSeconds, 1e-9);
  const auto& played = host.Tones();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_NEAR(played[0].at, 1000.0, 1e-9);
  EXPECT_NEAR(played[1].at, 1000.0 + 2 * TickSeconds, 1e-9);
  EXPECT_NEAR(played[2].at, 1000.0 + 3 * TickSeconds, 1e-9);
  EXPECT_DOUBLE_EQ(played[0].seconds, 2 * TickSeconds);
  EXPECT_DOUBLE_EQ(played[1].seconds, 1 * TickSeconds);
  EXPECT_DOUBLE_EQ(played[2].seconds, 3 * TickSeconds);
}

TEST_F(SoundTest, ALaterToneAfterTheLastEndedStartsAtOnce) {
  sound.PlayTone(440, 1);
  host.Advance(5);
  sound.PlayTone(440, 1);
  // Neither call waited: the first tone had ended during the 5 seconds, so only Advance moved the
  // clock.
  EXPECT_NEAR(host.Now(), 1005.0, 1e-9);
}

TEST_F(SoundTest, ZeroDurationIsSilentAndDoesNotDelay) {
  sound.PlayTone(440, 0);
  sound.PlayTone(880, 1);
  EXPECT_EQ(host.Now(), 1000.0);
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_EQ(host.Tones()[0].frequency, 880);
}

}  // namespace
}  // namespace vigilor
