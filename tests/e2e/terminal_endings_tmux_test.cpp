// The ways a run ends, in a real terminal: an interactive shell in a tmux pane runs the built
// program, which ends on a closed output, on signals, in the background or after a stop. After
// each, the shell must have its terminal back (line editing, echo, auto-wrap, no mouse
// reports) and the exit status must be the one the ending names.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

// An interactive shell (job control on) in the fixture's package directory.
class ShellPane {
 public:
  explicit ShellPane(const BbsFixture& bbs)
      : pane_("env PS1='$ ' bash --norc --noprofile -i"), dir_(bbs.Package().Dir()) {
    Type("cd " + dir_ + " && export TOLVANE=" + dir_ + " && ulimit -c 0 && clear");
  }
  ~ShellPane() {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }

  TmuxPane& Pane() { return pane_; }
  void Type(const std::string& line) { pane_.SendKeys(line + "\r"); }

  // Types a command line that reports its exit status under the tag (on a cleared screen: the
  // program's window stays drawn when it ends). Typed as one line, as the program in the
  // foreground would take later lines as its keys.
  void TypeReporting(const std::string& line, const std::string& tag) {
    // The tag and its colon are printed apart, so that the typed line (wrapped by the pane
    // where the program's path makes it long) never holds "tag:" itself.
    Type(line + "; s=$?; clear; printf '%s:%s\\n' " + tag + " \"$s\"");
  }

  // Runs the program in the foreground through a shell that leaves its process id behind;
  // returns the id once the waiting window shows.
  pid_t StartWait(const std::string& command, const std::string& tag) {
    const std::string pidFile = dir_ + "/pid";
    std::filesystem::remove(pidFile);
    TypeReporting("sh -c 'echo $$ > pid; exec " + std::string(VIGILOR_BINARY) + " " + command + "'",
                  tag);
    if (!pane_.WaitForText("Waiting For Node", 10)) return 0;
    std::ifstream(pidFile) >> pid_;
    return pid_;
  }

  // The rest of the first row that starts with "tag:" (what an echo of the shell printed);
  // the typed command line starts with the prompt, so it never matches.
  std::string Answer(const std::string& tag, double timeoutSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& row : pane_.Rows()) {
        if (row.rfind(tag + ":", 0) == 0) return row.substr(tag.size() + 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "(no answer)";
  }

  // The exit status reported under the tag, then the terminal's state as the shell finds it.
  void ExpectEnding(const std::string& tag, int status) {
    EXPECT_EQ(Answer(tag), std::to_string(status)) << tag;
    Type("printf '%s:%s\\n' " + tag +
         "-tty \"$(stty -a | grep -ow -E -- '-?(icanon|echo)' | tr '\\n' ' ')\"");
    EXPECT_EQ(Answer(tag + "-tty"), "icanon echo") << tag;
    EXPECT_EQ(pane_.Flags(), "1 0 0\n") << tag;
  }

 private:
  TmuxPane pane_;
  std::string dir_;
  pid_t pid_ = 0;
};

TEST(TerminalEndingsRealTimeTmuxTest, AClosedOutputAndFatalSignalsLeaveTheTerminalUsable) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  ShellPane shell(bbs);

  // The usage screen is written to a pipe whose reader is gone: a failed write, not SIGPIPE.
  shell.TypeReporting(std::string(VIGILOR_BINARY) + " /HELP | true; (exit ${PIPESTATUS[0]})",
                      "help");
  shell.ExpectEnding("help", 5);

  for (const int signalNumber : {SIGQUIT, SIGUSR1, SIGALRM}) {
    const std::string tag = "signal" + std::to_string(signalNumber);
    const pid_t pid = shell.StartWait("/WaitDown:1:60", tag);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(shell.Pane().Flags().substr(0, 3), "0 1");
    ASSERT_EQ(kill(pid, signalNumber), 0);
    shell.ExpectEnding(tag, 128 + signalNumber);
  }
}

TEST(TerminalEndingsRealTimeTmuxTest, BackgroundRunsNeverStopOnTheTerminal) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  ShellPane shell(bbs);

  // Started in the background: it runs to its own ending and code.
  shell.TypeReporting(std::string(VIGILOR_BINARY) + " /WaitDown:1:3 > out & wait $!", "background");
  shell.ExpectEnding("background", 10);
  EXPECT_NE(bbs.Package().ReadFile("out").find("Max time limit reached."), std::string::npos);

  // Stopped while it holds the terminal, sent on with bg, then ended by SIGTERM.
  const pid_t pid = shell.StartWait("/WaitDown:1:60", "stopped");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  // The shell takes the terminal back and goes on with the line.
  ASSERT_EQ(shell.Answer("stopped"), std::to_string(128 + SIGSTOP));
  shell.TypeReporting("bg; sleep 1; kill -TERM " + std::to_string(pid) + "; wait %1", "continued");
  shell.ExpectEnding("continued", 143);
}

// The program asks whether it is in the foreground once a step and keeps the answer until it
// sleeps again or a signal comes: brought to the foreground, it must still take the terminal,
// draw its window and read the keyboard.
TEST(TerminalEndingsRealTimeTmuxTest, ARunBroughtToTheForegroundDrawsAndTakesKeys) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  ShellPane shell(bbs);

  shell.TypeReporting(std::string(VIGILOR_BINARY) + " /WaitDown:1:60 & sleep 2; clear; fg",
                      "foreground");
  ASSERT_TRUE(shell.Pane().WaitForText("Waiting For Node", 15));
  shell.Pane().SendKeys("q");
  shell.ExpectEnding("foreground", 15);
}

TEST(TerminalEndingsRealTimeTmuxTest, AKeyTypedDuringTheConfirmationPauseIsLeftForTheShell) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  BbsFixture bbs;
  bbs.Status().SetNode(1, false, ' ');
  ShellPane shell(bbs);

  shell.Type(std::string(VIGILOR_BINARY) + " /WaitDown:1:60; read -t 3 -n 1 k; echo \"got:$k\"");
  ASSERT_TRUE(shell.Pane().WaitForText("Pausing for", 30));
  shell.Pane().SendKeys("z");
  EXPECT_EQ(shell.Answer("got", 20), "z");
  EXPECT_TRUE(shell.Pane().WaitForText("Node 1 is down.", 1));
}

}  // namespace
}  // namespace vigilor::testing
