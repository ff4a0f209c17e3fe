// End to end, in real time: the built program waits while the test changes the node,
// and each run ends as a batch file would see it: the last line of the plain screen, the exit
// code, how long it took, and the BBS files untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "e2e/wait_e2e.h"
#include "support/change_later.h"

namespace vigilor::testing {
namespace {

constexpr double StepSeconds = 16 * TickSeconds;

struct WaitEnding {
  const char* name;
  std::function<void(BbsFixture&)> arrange;
  double changeAfter;  // seconds after the start
  std::function<void(NodeStatusFile&)> change;
  std::string command;
  bool dosNames;  // TOLVANE and every file name as DOS paths on a mapped drive C
  int exitCode;
  std::string lastLine;
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
  double minSteps;           // the run lasts at least this many display steps (less one second)
  double maxSteps;           // and at most this many (plus eight seconds); 0: no upper bound
  std::string counterAtEnd;  // the counter field last shown; empty: not checked
};

std::ostream& operator<<(std::ostream& out, const WaitEnding& ending) {
  return out << ending.name;
}

// The counter field of the waiting window on the plain screen: the row under " Counter ".
std::string CounterField(const std::vector<std::string>& lines) {
  std::string field = "(no counter row)";
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].find(" Counter ") == std::string::npos) continue;
    const std::string& row = lines[i + 1];
    const auto interior = row.find("\u2502") + std::strlen("\u2502");
    field = row.substr(interior + 5, 9);
  }
  return field;
}

class WaitEndingRealTimeEndToEndTest : public ::testing::TestWithParam<WaitEnding> {};

TEST_P(WaitEndingRealTimeEndToEndTest, EndsAsTheNodeDid) {
  const WaitEnding& ending = GetParam();
  BbsFixture bbs;
  if (ending.arrange) ending.arrange(bbs);
  const std::string pcboard = bbs.Package().ReadFile("pcb/node1/pcboard.dat");
  const auto pcboardTime = std::filesystem::last_write_time(bbs.NodeDir(1) + "/pcboard.dat");
  const std::string config = bbs.Package().ReadFile("Tolvane.cfg");

  ChangeLater later(ending.changeAfter, [&] { ending.change(bbs.Status()); });
  RunOptions options = WaitRun(bbs, ending.command);
  if (ending.dosNames) {
    options.environment = {"TOLVANE=C:\\", "TOLVANE_DRIVES=C=" + bbs.Package().Dir()};
  }
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunBinary(options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(result.exitCode, ending.exitCode) << result.out << result.err;
  const auto lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), CentredLine(ending.lastLine));
  for (const std::string& text : ending.shown)
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  for (const std::string& text : ending.notShown) {
    EXPECT_EQ(result.out.find(text), std::string::npos) << text;
  }
  EXPECT_GT(seconds, ending.minSteps * StepSeconds - 1);
  if (ending.maxSteps > 0) {
    EXPECT_LT(seconds, ending.maxSteps * StepSeconds + 8);
  }
  if (!ending.counterAtEnd.empty()) {
    EXPECT_EQ(CounterField(lines), ending.counterAtEnd) << result.out;
  }
  EXPECT_EQ(later.Wait(), "");

  EXPECT_EQ(bbs.Package().ReadFile("pcb/node1/pcboard.dat"), pcboard);
  EXPECT_EQ(std::filesystem::last_write_time(bbs.NodeDir(1) + "/pcboard.dat"), pcboardTime);
  EXPECT_EQ(bbs.Package().ReadFile("Tolvane.cfg"), config);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WaitEndingRealTimeEndToEndTest,
    ::testing::Values(
        // Node 1 goes down a few seconds in: noticed at the first probe (14 steps), confirmed
        // after the pause of 10 more.
        WaitEnding{"DownIsConfirmed",
                   [](BbsFixture& bbs) { bbs.Status().SetNode(1, true, 'E'); },
                   3,
                   [](NodeStatusFile& status) { status.SetNode(1, false, '\0'); },
                   "/WaitDown:1:60",
                   false,
                   0,
                   "Node 1 is down.",
                   {"Node is not up", "(Waiting Down)"},
                   {},
                   24,
                   24,
                   ""},
        // DOS names throughout: Tolvane.cfg names C:\PCB\NODE2, whose PCBOARD.DAT names
        // C:\PCB\USERNET.XXX (blanks around it) on line 41, drive C mapped to the fixture.
        WaitEnding{"UpIsConfirmedThroughDosNames",
                   [](BbsFixture& bbs) {
                     bbs.Package().WriteNodeConfig({"C:\\PCB\\NODE1", "C:\\PCB\\NODE2"});
                     bbs.Package().WriteFile("pcb/node2/pcboard.dat",
                                             BbsConfigText("  C:\\PCB\\USERNET.XXX  "));
                   },
                   2,
                   [](NodeStatusFile& status) { status.SetNode(2, true, ' '); },
                   "/WaitUp:2:60",
                   true,
                   0,
                   "Node 2 is up.",
                   {"Node is up, No Caller", " Waiting For Node 2 "},
                   {},
                   24,
                   24,
                   ""},
        // Down at the first probe (about 12.3 s) but back up during the pause (until about
        // 21 s), as a node recycling between callers: the wait goes on to its limit, and the
        // counter did not move during the pause.
        WaitEnding{"RecyclingNodeIsNotReported",
                   nullptr,
                   16,
                   [](NodeStatusFile& status) { status.SetNode(1, true, 'O'); },
                   "/WaitDown:1:20",
                   false,
                   10,
                   "Max time limit reached.  Aborting wait.",
                   {"Logging Into System"},
                   {"Pausing for"},
                   28,
                   0,
                   "   20    "}),
    [](const ::testing::TestParamInfo<WaitEnding>& info) { return std::string(info.param.name); });

// The endings that a batch file's log meets with one code for different reasons each say which
// on standard error; the three run side by side (the usage window takes its five seconds).
TEST(WaitEndingLinesRealTimeEndToEndTest, EndingsOfOneCodeSayWhichOnStandardError) {
  BbsFixture limit;
  limit.Status().SetNode(1, true, 'O');
  RunningBinary limitRun(WaitRun(limit, "/WaitDown:1:0"));
  BbsFixture outOfRange;
  RunningBinary outOfRangeRun(WaitRun(outOfRange, "/WaitDown:11:60"));
  BbsFixture notConfigured;
  notConfigured.Package().WriteNodeConfigOfLength(0);
  RunningBinary notConfiguredRun(WaitRun(notConfigured, "/WaitDown:1:60"));

  const RunResult limited = limitRun.Wait();
  EXPECT_EQ(limited.exitCode, 10) << limited.out;
  EXPECT_EQ(WithSinceMasked(limited.err),
            "vigilor: node 1 still up after 0 steps: status 'O' unchanged since HH:MM\n");
  const RunResult usage = outOfRangeRun.Wait();
  EXPECT_EQ(usage.exitCode, 5) << usage.out;
  EXPECT_EQ(usage.err, "vigilor: node 11 is not configured: Tolvane.cfg holds 10 node records\n");
  const RunResult empty = notConfiguredRun.Wait();
  EXPECT_EQ(empty.exitCode, 10) << empty.out;
  EXPECT_EQ(empty.err,
            "vigilor: not configured: Tolvane.cfg is 0 bytes: it holds no node record\n");
}

}  // namespace
}  // namespace vigilor::testing
