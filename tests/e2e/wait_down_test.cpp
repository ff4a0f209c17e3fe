// End to end, in real time: node 1 is up and goes down a few seconds into the wait; the built
// program confirms it after the pause and ends with exit code 0. The BBS files stay untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

TEST(WaitDownEndToEndTest, NodeGoingDownIsConfirmedAndReported) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  const std::string pcboard = bbs.Package().ReadFile("pcb/node1/pcboard.dat");
  const auto pcboardTime = std::filesystem::last_write_time(bbs.NodeDir(1) + "/pcboard.dat");
  const std::string config = bbs.Package().ReadFile("Tolvane.cfg");

  RunningBinary simulator(SimulatorRun(bbs, {"after", "3", "down", "1"}));
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunBinary(WaitRun(bbs, "/WaitDown:1:60"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  const auto lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), CentredLine("Node 1 is down."));
  EXPECT_NE(result.out.find("Node is not up"), std::string::npos);
  EXPECT_NE(result.out.find("(Waiting Down)"), std::string::npos);
  // Noticed at the first probe (14 steps of 16 ticks), confirmed after 10 more.
  EXPECT_GT(seconds, 24 * 16 * 0.0549 - 1);
  EXPECT_LT(seconds, 24 * 16 * 0.0549 + 8);
  EXPECT_EQ(simulator.Wait().exitCode, 0);

  EXPECT_EQ(bbs.Package().ReadFile("pcb/node1/pcboard.dat"), pcboard);
  EXPECT_EQ(std::filesystem::last_write_time(bbs.NodeDir(1) + "/pcboard.dat"), pcboardTime);
  EXPECT_EQ(bbs.Package().ReadFile("Tolvane.cfg"), config);
}

}  // namespace
}  // namespace vigilor::testing
