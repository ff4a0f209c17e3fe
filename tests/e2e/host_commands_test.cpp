// The host's own forms of the command line with the built program: --help, --version and
// --check, and that every other tail still goes by its command word.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/run_binary.h"

namespace vigilor {
namespace {

using testing::BbsFixture;
using testing::LinesOf;
using testing::RunBinary;
using testing::RunResult;
using testing::VigilorRun;

using Lines = std::vector<std::string>;

const Lines kUsage = {
    "Tolvane Vigilor v1.1 Utility",
    "Command Line Syntax:",
    "  Vigilor /WaitDown:NodeNumber:MaxTimeToWait",
    "  Vigilor /WaitUp:NodeNumber:MaxTimeToWait",
    "  Vigilor --check NodeNumber      reports the set-up as a wait finds it",
    "  Vigilor --help                  shows this text",
    "  Vigilor --version               shows the program's and the package's versions",
};

TEST(HostCommandsEndToEndTest, HelpAndVersionPrintAndEndWithZero) {
  // No package at all: these forms read nothing.
  const RunResult help = RunBinary(VigilorRun({"--help"}, {}));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(LinesOf(help.out), kUsage);
  EXPECT_EQ(help.err, "");

  const RunResult version = RunBinary(VigilorRun({"--version"}, {}));
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Vigilor v1.1\nTolvane v1.0\n");
  EXPECT_EQ(version.err, "");
}

TEST(HostCommandsEndToEndTest, BadCheckPrintsTheUsageOnStandardErrorAndEndsWithFive) {
  for (const Lines& arguments :
       {Lines{"--check"}, Lines{"--check", "x"}, Lines{"--check", "0"}, Lines{"--check", "-1"},
        Lines{"--check", "99999"}, Lines{"--check", "3", "4"}}) {
    SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : "no node");
    const RunResult result = RunBinary(VigilorRun(arguments, {}));
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.out, "");
    Lines expected = kUsage;
    expected.insert(expected.begin(), "vigilor: --check takes one node number, 1 to 32767");
    EXPECT_EQ(LinesOf(result.err), expected);
  }
}

// Only the exact words are new: a tail that merely starts like them is a command tail, and
// its command word decides as before. In real time: a wait step and the usage window's prompt.
TEST(HostCommandsRealTimeTest, OtherTailsKeepTheCommandWordRule) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, ' ');
  // Run side by side: each usage window takes its prompt's five seconds.
  testing::RunningBinary shutdown(VigilorRun({"--shutdown:1:0"}, bbs.Environment()));
  const std::vector<std::string> tails = {"--helpme", "--HELP", "--version2", "/?"};
  std::vector<std::unique_ptr<testing::RunningBinary>> usages;
  for (const std::string& tail : tails) {
    usages.push_back(
        std::make_unique<testing::RunningBinary>(VigilorRun({tail}, bbs.Environment())));
  }

  // Node 1 is up, so a wait for down reaches its limit.
  const RunResult down = shutdown.Wait();
  EXPECT_EQ(down.exitCode, 10) << down.out << down.err;
  EXPECT_NE(down.out.find("(Waiting Down)"), std::string::npos) << down.out;
  EXPECT_NE(down.out.find("Max time limit reached.  Aborting wait."), std::string::npos);
  for (std::size_t i = 0; i < tails.size(); ++i) {
    SCOPED_TRACE(tails[i]);
    const RunResult usage = usages[i]->Wait();
    EXPECT_EQ(usage.exitCode, 5);
    EXPECT_NE(usage.out.find("Command Line Syntax:"), std::string::npos) << usage.out;
    EXPECT_EQ(usage.err, "");
  }
}

}  // namespace
}  // namespace vigilor
