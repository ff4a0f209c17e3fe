// End to end: the checks at the start of a wait. Out-of-range numbers bring up the usage
// screen (exit code 5), the largest limit is accepted, node 11 ends silently, and a missing
// status file is reported by its DOS name in upper case.
#include <gtest/gtest.h>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

class WaitRangeRealTimeEndToEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WaitRangeRealTimeEndToEndTest, OutOfRangeShowsTheUsage) {
  BbsFixture bbs;
  const RunResult result = RunBinary(WaitRun(bbs, GetParam()));
  EXPECT_EQ(result.exitCode, 5) << result.out << result.err;
  EXPECT_NE(result.out.find("Vigilor /WaitDown:NodeNumber:MaxTimeToWait"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("Waiting For Node"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, WaitRangeRealTimeEndToEndTest,
                         ::testing::Values("/WaitDown:0:30", "/WaitUp:11:30", "/WaitDown:1:-1",
                                           "/WaitUp:1:999999.5"));

TEST(WaitChecksRealTimeEndToEndTest, LargestLimitIsAccepted) {
  BbsFixture bbs;
  const RunResult result = RunBinary(WaitRun(bbs, "/WaitDown:1:999999"));
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("  999999  "), std::string::npos) << result.out;
  EXPECT_EQ(LinesOf(result.out).back(), CentredLine("Node 1 is down."));
}

TEST(WaitChecksEndToEndTest, NodeElevenEndsSilently) {
  BbsFixture bbs({.configuredNodes = 11});
  const RunResult result = RunBinary(WaitRun(bbs, "/WaitDown:11:30"));
  EXPECT_EQ(result.exitCode, 5) << result.err;
  EXPECT_EQ(result.out.find_first_not_of(" \n"), std::string::npos) << result.out;
}

TEST(WaitChecksEndToEndTest, MissingStatusFileIsReportedInUpperCase) {
  BbsFixture bbs({.configuredNodes = 1});
  bbs.Package().WriteNodeConfig({"C:\\pcb\\node1"});
  bbs.Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText("C:\\pcb\\gone.dat"));
  RunOptions options = WaitRun(bbs, "/WaitUp:1:30");
  options.environment = {"TOLVANE=C:\\", "TOLVANE_DRIVES=C=" + bbs.Package().Dir()};
  const RunResult result = RunBinary(options);
  EXPECT_EQ(result.exitCode, 5) << result.err;
  EXPECT_EQ(LinesOf(result.out),
            (std::vector<std::string>{"  *** Tolvane v1.0 ***", "  C:\\PCB\\GONE.XXX not found!",
                                      "  Exiting..."}));
}

}  // namespace
}  // namespace vigilor::testing
