// End to end, in real time, with DOS names throughout: Tolvane.cfg names C:\PCB\NODE2, whose
// PCBOARD.DAT names C:\PCB\USERNET.XXX on line 41, drive C mapped to the fixture. Node 2 is
// down and comes up two seconds into the wait: exit code 0 with " is up.".
#include <gtest/gtest.h>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

TEST(WaitUpEndToEndTest, NodeComingUpIsConfirmedThroughDosNames) {
  BbsFixture bbs;
  bbs.Package().WriteNodeConfig({"C:\\PCB\\NODE1", "C:\\PCB\\NODE2"});
  bbs.Package().WriteFile("pcb/node2/pcboard.dat", BbsConfigText("  C:\\PCB\\USERNET.XXX  "));

  RunningBinary simulator(SimulatorRun(bbs, {"after", "2", "up", "2", "blank"}));
  RunOptions options = WaitRun(bbs, "/WaitUp:2:60");
  options.environment = {"TOLVANE=C:\\", "TOLVANE_DRIVES=C=" + bbs.Package().Dir()};
  const RunResult result = RunBinary(options);

  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  const auto lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), CentredLine("Node 2 is up."));
  EXPECT_NE(result.out.find("Node is up, No Caller"), std::string::npos);
  EXPECT_NE(result.out.find(" Waiting For Node 2 "), std::string::npos);
  EXPECT_EQ(simulator.Wait().exitCode, 0);
}

}  // namespace
}  // namespace vigilor::testing
