// Shared pieces of the end-to-end wait tests: the built program against a fixture BBS tree
// whose node-status file the node simulator changes while the program waits, in plain mode
// (standard output a pipe) or in a tmux pane of 80 x 25.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/run_binary.h"

namespace vigilor::testing {

inline const std::string NodeSimulator = std::string(VIGILOR_TOOLS_DIR) + "/node_simulator";

inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A text centred in 80 columns as the plain-mode screen shows it: trailing blanks cut.
inline std::string CentredLine(const std::string& text) {
  return std::string((80 - text.size()) / 2, ' ') + text;
}

// The node simulator, running a timed script in the background on the fixture's status file.
inline RunOptions SimulatorRun(const BbsFixture& bbs, std::vector<std::string> steps) {
  RunOptions options;
  options.program = NodeSimulator;
  options.arguments = {bbs.Package().Dir() + "/pcb/usernet.xxx"};
  options.arguments.insert(options.arguments.end(), steps.begin(), steps.end());
  return options;
}

// The built program, plain mode, on the fixture's package.
inline RunOptions WaitRun(const BbsFixture& bbs, const std::string& command) {
  RunOptions options = VigilorRun({command}, bbs.Environment(), bbs.Package().Dir());
  options.timeoutSeconds = 60;
  return options;
}

inline std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream entries(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string entry; std::getline(entries, entry, ':');) {
    const std::string candidate = entry + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A tmux server of its own (unique socket) with one 80 x 25 pane that runs a shell command.
class TmuxPane {
 public:
  static bool Available() { return !FindOnPath("tmux").empty(); }

  explicit TmuxPane(const std::string& command)
      : tmux_(FindOnPath("tmux")),
        socket_("vigilor-wait-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "wait", command});
  }
  ~TmuxPane() { Tmux({"kill-server"}); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The pane's 25 rows as text, trailing blanks cut, glyphs in UTF-8.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows = LinesOf(Tmux({"capture-pane", "-p", "-t", "wait"}).out);
    rows.resize(25);
    return rows;
  }
  void SendKeys(const std::string& keys) { Tmux({"send-keys", "-t", "wait", "-l", keys}); }
  // A tmux format expanded for the pane (its modes, say), with tmux's line end.
  std::string Format(const std::string& format) {
    return Tmux({"display-message", "-p", "-t", "wait", format}).out;
  }
  // Waits until the pane's text holds the text, up to the timeout.
  bool WaitForText(const std::string& text, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& row : Rows()) {
        if (row.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  RunResult Tmux(std::vector<std::string> arguments) {
    RunOptions options;
    options.program = tmux_;
    options.arguments = {"-u", "-L", socket_};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "HOME=/tmp"};
    options.timeoutSeconds = 10;
    return RunBinary(options);
  }

  std::string tmux_;
  std::string socket_;
};

}  // namespace vigilor::testing
