// The terminal layer on a real terminal: the console probe runs in a tmux pane, and the pane's
// cells, colours, modes and tty settings are read back through tmux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vigilor {
namespace {

const std::string Probe = std::string(VIGILOR_TOOLS_DIR) + "/console_probe";

struct CommandResult {
  int exitCode = -1;
  std::string out;
};

// Output goes through a file, not a pipe: the tmux server that a command starts keeps the
// descriptors it inherited, and a pipe would never reach its end.
CommandResult RunCommand(const std::vector<std::string>& arguments) {
  char outputPath[] = "/tmp/vigilor-tmux-output-XXXXXX";
  const int output = mkstemp(outputPath);
  if (output < 0) return {};
  unlink(outputPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CommandResult result;
  int status = 0;
  if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  char buffer[4096];
  lseek(output, 0, SEEK_SET);
  for (ssize_t count; (count = read(output, buffer, sizeof buffer)) > 0;) {
    result.out.append(buffer, static_cast<std::size_t>(count));
  }
  close(output);
  return result;
}

bool TmuxAvailable() {
  return RunCommand({"tmux", "-V"}).exitCode == 0;
}

std::u32string CodePoints(const std::string& text) {
  std::u32string points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t index = 1; index < length && at + index < text.size(); ++index) {
      point = (point << 6) | (static_cast<unsigned char>(text[at + index]) & 0x3F);
    }
    points += point;
    at += length;
  }
  return points;
}

// One tmux server of its own (its own socket), with one 80 x 25 pane running a shell.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& name)
      : socket_("vigilor-" + name + "-" + std::to_string(getpid())) {
    Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "env", "PS1=$ ", "sh"});
  }
  ~TmuxPane() { Tmux({"kill-server"}); }

  std::string Tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tmux", "-u", "-L", socket_});
    return RunCommand(arguments).out;
  }
  void Type(const std::string& line) {
    Tmux({"send-keys", "-l", line});
    Tmux({"send-keys", "Enter"});
  }
  // The pane's rows, 1-based; with colours the rows carry tmux's SGR codes.
  std::vector<std::string> Rows(bool colours = false) {
    std::vector<std::string> rows{""};
    std::string text = Tmux(colours ? std::vector<std::string>{"capture-pane", "-p", "-e"}
                                    : std::vector<std::string>{"capture-pane", "-p"});
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      rows.push_back(text.substr(start, end - start));
    }
    rows.resize(26);
    return rows;
  }
  std::u32string Row(int row) { return CodePoints(Rows()[static_cast<std::size_t>(row)]); }
  std::string Flags() {
    return Tmux({"display-message", "-p", "#{wrap_flag} #{mouse_standard_flag} #{mouse_sgr_flag}"});
  }
  // Waits up to 10 seconds for a row that starts with the text; its number, or 0.
  int WaitForRowStarting(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto rows = Rows();
      for (std::size_t row = 1; row < rows.size(); ++row) {
        if (rows[row].rfind(text, 0) == 0) return static_cast<int>(row);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

 private:
  std::string socket_;
};

void ExpectPatternShown(TmuxPane& pane) {
  EXPECT_EQ(pane.Row(1), U"PROBE READY");  // not scrolled by the cell in row 25, column 80
  EXPECT_EQ(pane.Row(3).substr(4), U"┌──┐           ╔═╗");
  EXPECT_EQ(pane.Row(4).substr(4), U"│  │           ╚═╝");
  EXPECT_EQ(pane.Row(7), U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂ E");
  const std::u32string lastRow = pane.Row(25);
  EXPECT_EQ(lastRow.size(), 80u);
  EXPECT_EQ(lastRow.back(), U'Z');

  const auto coloured = pane.Rows(true);
  EXPECT_NE(coloured[1].find("\x1b[97m\x1b[44mPROBE"), std::string::npos) << coloured[1];
  EXPECT_NE(coloured[3].find("\x1b[93m┌"), std::string::npos) << coloured[3];
  // PC colours 4 (red), 9 (light blue), 12 (light red) and 14 (yellow) in their terminal places.
  for (const std::string code : {"\x1b[31m4", "\x1b[94m9", "\x1b[91mC", "\x1b[93mE"}) {
    EXPECT_NE(coloured[9].find(code), std::string::npos) << code.substr(1) << " in " << coloured[9];
  }
  EXPECT_NE(coloured[10].find("\x1b[41mB"), std::string::npos) << coloured[10];
  EXPECT_NE(coloured[11].find("\x1b[5m"), std::string::npos) << coloured[11];
}

// The tty is back in cooked mode with echo, and auto-wrap and mouse reporting are restored.
void ExpectTerminalRestored(TmuxPane& pane) {
  EXPECT_EQ(pane.Flags(), "1 0 0\n");
  pane.Type("echo STTY $(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(echo|icanon|isig|ixon)')");
  const int row = pane.WaitForRowStarting("STTY ");
  ASSERT_NE(row, 0);
  EXPECT_EQ(pane.Rows()[static_cast<std::size_t>(row)], "STTY ixon isig icanon echo");
}

TEST(TerminalTmuxTest, ProbeDrawsTakesAKeyAndLeavesTheTerminalUsable) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane("key");
  pane.Type(Probe + " key; echo EXIT=$?");
  ASSERT_NE(pane.WaitForRowStarting("PROBE READY"), 0);
  ExpectPatternShown(pane);
  EXPECT_EQ(pane.Flags(), "0 1 1\n");  // auto-wrap off, mouse reporting on while it runs

  // A left click on row 3, column 10, then F1: the report must not end the wait as a key.
  pane.Tmux({"send-keys", "-l", "\x1b[<0;10;3M"});
  pane.Tmux({"send-keys", "F1"});
  ASSERT_EQ(pane.WaitForRowStarting("EXIT="), 20);
  EXPECT_EQ(pane.Rows()[20], "EXIT=0");
  EXPECT_EQ(pane.Rows()[18], "KEY 00 3B");
  EXPECT_EQ(pane.Rows()[19], "MOUSE 3 10 1 0");
  ExpectTerminalRestored(pane);
}

TEST(TerminalTmuxTest, RedrawsAfterAResizeAndSigtermRestoresTheTerminal) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const std::filesystem::path pidFile = std::filesystem::temp_directory_path() /
                                        ("vigilor-probe-" + std::to_string(getpid()) + ".pid");
  std::filesystem::remove(pidFile);
  TmuxPane pane("sigterm");
  pane.Type(Probe + " sleep " + pidFile.string() + "; echo EXIT=$?");
  ASSERT_NE(pane.WaitForRowStarting("PROBE READY"), 0);
  pid_t pid = 0;
  for (int attempt = 0; attempt < 100 && pid == 0; ++attempt) {
    std::ifstream(pidFile) >> pid;
    if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(pane.Flags(), "0 1 1\n");

  // Shrinking the terminal cuts the drawing off; growing it back must bring it all back.
  pane.Tmux({"resize-window", "-x", "40", "-y", "10"});
  ASSERT_NE(pane.WaitForRowStarting("PROBE READY"), 0);
  pane.Tmux({"resize-window", "-x", "80", "-y", "25"});
  for (int attempt = 0; attempt < 100 && pane.Row(25).size() != 80; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ExpectPatternShown(pane);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_NE(pane.WaitForRowStarting("EXIT="), 0);
  EXPECT_EQ(pane.Rows()[20], "EXIT=143");
  EXPECT_EQ(pane.Row(1), U"PROBE READY");  // the screen stays as drawn
  ExpectTerminalRestored(pane);
  std::filesystem::remove(pidFile);
}

}  // namespace
}  // namespace vigilor
