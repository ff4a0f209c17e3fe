// The tone worker: tones queue behind each other while the caller runs on, and the end waits
// for a sounding tone no longer than it is given.
#include "host/windows/tone_player.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vigilor {
namespace {

double SecondsOf(const auto& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(WindowsToneRealTimeTest, StartReturnsAtOnceAndTheEndWaitsAtMostItsTime) {
  windows::TonePlayer player;
  EXPECT_LT(SecondsOf([&] {
              for (int tone = 0; tone < 3; ++tone) player.Start(440 + 100 * tone, 1.0);
            }),
            0.2);
  // Tones not begun are dropped; the sounding one may run on for at most the time given.
  EXPECT_LT(SecondsOf([&] { player.Finish(0.3); }), 1.2);
  player.Start(880, 5.0);  // after the end: never played
  EXPECT_LT(SecondsOf([&] { player.Finish(0.3); }), 0.2);
}

}  // namespace
}  // namespace vigilor
