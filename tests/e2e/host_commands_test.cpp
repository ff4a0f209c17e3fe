// The host's own forms of the command line with the built program: --help, --version and
// --check, and that every other tail still goes by its command word.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The built program with its standard output on the given descriptor (closed for -1), its
// standard error read back.
RunResult RunWithOutput(int output, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output < 0) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<std::string> strings{VIGILOR_BINARY};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentStrings = environment;
  std::vector<char*> envp;
  for (std::string& text : environmentStrings) envp.push_back(text.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, VIGILOR_BINARY, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(errPipe[1]);
  RunResult result;
  char buffer[4096];
  for (ssize_t count; (count = read(errPipe[0], buffer, sizeof buffer)) > 0;) {
    result.err.append(buffer, static_cast<std::size_t>(count));
  }
  close(errPipe[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

// Text that cannot reach its reader is a failure, as for every tool: one line on standard
// error and 74. A reader that stopped early (a pipe with no reader left) is none.
TEST(HostCommandsEndToEndTest, OutputThatCannotBeWrittenEndsWith74ButAClosedPipeDoesNot) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'O');
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int readerGone[2];
  ASSERT_EQ(pipe2(readerGone, O_CLOEXEC), 0);
  close(readerGone[0]);
  const std::string noSpace = "vigilor: write error: No space left on device\n";
  const struct {
    const char* what;
    Lines arguments;
    std::string err;
    int output;
    int exitCode;
  } cases[] = {
      {"help on a full disk", {"--help"}, noSpace, full, 74},
      {"version on a closed output",
       {"--version"},
       "vigilor: write error: Bad file descriptor\n",
       -1,
       74},
      {"check on a full disk", {"--check", "1"}, noSpace, full, 74},
      {"help to a pipe without a reader", {"--help"}, "", readerGone[1], 0},
      // The verdict's code stands: a wait on node 11 could not start.
      {"check to a pipe without a reader", {"--check", "11"}, "", readerGone[1], 5},
  };
  for (const auto& c : cases) {
    const RunResult result = RunWithOutput(c.output, c.arguments, bbs.Environment());
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
  }
  close(full);
  close(readerGone[1]);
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
