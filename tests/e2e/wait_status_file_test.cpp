// End to end, in real time: the node-status file is replaced, removed or cut short while the
// built program waits on it. Short limits: four display steps (about 3.5 s), then the probe.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "e2e/wait_e2e.h"
#include "support/change_later.h"
#include "support/error_log_lines.h"
#include "support/refused_read.h"

namespace vigilor::testing {
namespace {

// The change comes 1.5 s in, when the program has the old file open and has not yet probed.
RunResult WaitWhileChanging(BbsFixture& bbs, const std::string& command,
                            const std::function<void(NodeStatusFile&)>& change) {
  ChangeLater later(1.5, [&] { change(bbs.Status()); });
  const RunResult result = RunBinary(WaitRun(bbs, command));
  EXPECT_EQ(later.Wait(), "");
  return result;
}

// A file of another layout (20 nodes of 64 bytes) with node 1 up, renamed over the open one.
std::function<void(NodeStatusFile&)> ReplaceWithNodeOneUp(const BbsFixture& bbs, char letter) {
  return [&bbs, letter](NodeStatusFile& status) {
    NodeStatusFile fresh(bbs.Package().Path("pcb/usernet.new"), 20, 64);
    fresh.SetNode(1, true, letter);
    status.ReplaceWith(fresh);
  };
}

std::string LastLine(const RunResult& result) {
  const auto lines = LinesOf(result.out);
  return lines.empty() ? "" : lines.back();
}

// Node 1 is down in the open file and up in the new one, which has another layout (20 nodes of
// 64 bytes), so its header must be read again too.
TEST(WaitStatusFileRealTimeEndToEndTest, ReplacedFileIsReadAfreshByWaitDown) {
  BbsFixture bbs;
  const RunResult result = WaitWhileChanging(bbs, "/WaitDown:1:5", ReplaceWithNodeOneUp(bbs, ' '));
  EXPECT_EQ(result.exitCode, 10) << result.out << result.err;
  EXPECT_EQ(LastLine(result), CentredLine("Max time limit reached.  Aborting wait."));
  EXPECT_NE(result.out.find("Node is up, No Caller"), std::string::npos);
  EXPECT_EQ(result.out.find("is down."), std::string::npos);
}

TEST(WaitStatusFileRealTimeEndToEndTest, ReplacedFileIsReadAfreshByWaitUp) {
  BbsFixture bbs;
  const RunResult result = WaitWhileChanging(bbs, "/WaitUp:1:5", ReplaceWithNodeOneUp(bbs, 'O'));
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(LastLine(result), CentredLine("Node 1 is up."));
  EXPECT_NE(result.out.find("Logging Into System"), std::string::npos);
}

// The old file still says "down" through the open descriptor; the name says the file is gone.
TEST(WaitStatusFileRealTimeEndToEndTest, RemovedFileIsFileNotFound) {
  BbsFixture bbs;
  const RunResult result =
      WaitWhileChanging(bbs, "/WaitDown:1:5", [](NodeStatusFile& status) { status.Remove(); });
  EXPECT_EQ(result.exitCode, 53) << result.out << result.err;
  EXPECT_EQ(result.out.find("is down."), std::string::npos);
  // The name of line 41 with the extension the program gives it: no file matches it now.
  EXPECT_EQ(result.err, "vigilor: open " + bbs.Package().Dir() +
                            "/pcb/usernet.XXX: No such file or directory (ENOENT): run-time error "
                            "53\n");
}

// On a CIFS mount a node's byte-range lock refuses a read of the status file, as DOS refuses a
// read of locked bytes: a sharing conflict, retried after its pause, and the wait goes on. The
// file's fourth read is the wait's second display step.
TEST(WaitStatusFileRealTimeEndToEndTest, ARefusedReadIsAConflictRetriedAndTheWaitGoesOn) {
  BbsFixture bbs;
  const std::string status = bbs.Package().ReadFile("pcb/usernet.xxx");
  RunOptions options = WaitRun(bbs, "/WaitUp:1:5");
  for (std::string& entry : RefusedReadEnvironment(bbs.Status().Path(), 4)) {
    options.environment.push_back(std::move(entry));
  }
  const RunResult result = RunBinary(options);
  EXPECT_EQ(result.exitCode, 10) << result.out << result.err;
  EXPECT_EQ(LastLine(result), CentredLine("Max time limit reached.  Aborting wait."));
  EXPECT_EQ(WithSinceMasked(result.err),
            "vigilor: node 1 still down after 5 steps: status $'\\x00' unchanged since HH:MM\n");
  EXPECT_EQ(
      WithDatesMasked(LogLines(bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR"))),
      (std::vector<std::string>{std::string(63, '*'), "DATE", "  Tried 0 Times.  Aborting."}));
  EXPECT_EQ(bbs.Package().ReadFile("pcb/usernet.xxx"), status);
}

// Cut short, the file cannot say whether node 1 (up before) is down: never exit 0.
class WaitCutShortRealTimeEndToEndTest : public ::testing::TestWithParam<int> {};

TEST_P(WaitCutShortRealTimeEndToEndTest, CutShortFileIsUnknownUntilTheLimit) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, ' ');
  const auto length = static_cast<std::uintmax_t>(GetParam());
  const RunResult result = WaitWhileChanging(
      bbs, "/WaitDown:1:5", [length](NodeStatusFile& status) { status.Truncate(length); });
  EXPECT_EQ(result.exitCode, 10) << result.out << result.err;
  EXPECT_EQ(LastLine(result), CentredLine("Max time limit reached.  Aborting wait."));
  EXPECT_NE(result.out.find("Unknown????"), std::string::npos);
  EXPECT_EQ(result.out.find("is down."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lengths, WaitCutShortRealTimeEndToEndTest, ::testing::Values(0, 3));

}  // namespace
}  // namespace vigilor::testing
