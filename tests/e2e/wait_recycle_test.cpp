// End to end, in real time: node 1 is down at the first probe but back up during the
// confirmation pause (a node recycling between callers). The wait goes on and ends at its limit
// with exit code 10.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

TEST(WaitRecycleEndToEndTest, NodeBackUpAfterThePauseIsNotReported) {
  BbsFixture bbs;
  // The first probe comes at about 12.3 s; the pause lasts until about 21 s.
  RunningBinary simulator(SimulatorRun(bbs, {"after", "16", "up", "1", "O"}));
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunBinary(WaitRun(bbs, "/WaitDown:1:20"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(result.exitCode, 10) << result.out << result.err;
  const auto lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), CentredLine("Max time limit reached.  Aborting wait."));
  EXPECT_NE(result.out.find("Logging Into System"), std::string::npos);
  EXPECT_EQ(result.out.find("Pausing for"), std::string::npos);
  // 14 steps, the pause of 10, then the steps 17 to 20: the counter did not move in the pause.
  EXPECT_GT(seconds, 28 * 16 * 0.0549 - 1);
  std::string counterField = "(no counter row)";
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].find(" Counter ") == std::string::npos) continue;
    const std::string& row = lines[i + 1];
    const auto interior = row.find("\u2502") + std::strlen("\u2502");
    counterField = row.substr(interior + 5, 9);
  }
  EXPECT_EQ(counterField, "   20    ") << result.out;
  EXPECT_EQ(simulator.Wait().exitCode, 0);
}

}  // namespace
}  // namespace vigilor::testing
