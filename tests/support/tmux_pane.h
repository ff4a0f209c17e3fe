// A real terminal for the end-to-end tests: a tmux server of its own, its socket in a scratch
// directory of the pane's own (never under the machine's /tmp/tmux-<uid>), with one 80 x 25
// pane that runs a shell or a command. Keys go in through tmux; the pane comes back as text
// rows or as cells whose colours are read from tmux's SGR codes into PC attributes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_tree.h"

extern char** environ;

namespace vigilor::testing {

inline constexpr int PaneRows = 25;
inline constexpr int PaneColumns = 80;

inline std::string Utf8(char32_t point) {
  std::string text;
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
  return text;
}

// One code point from UTF-8 text at `at`, which moves past it.
inline char32_t NextCodePoint(const std::string& text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t index = 1; index < length && at + index < text.size(); ++index) {
    point = (point << 6) | (static_cast<unsigned char>(text[at + index]) & 0x3F);
  }
  at += length;
  return point;
}

struct PaneCell {
  char32_t glyph = U' ';
  std::uint8_t attribute = 0x07;  // PC attribute: blink << 7 | background << 4 | foreground
};

// The pane's cells; rows and columns count from 1, as on the PC screen.
struct PaneScreen {
  std::array<std::array<PaneCell, PaneColumns>, PaneRows> cells{};

  const PaneCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  // A row's glyphs, trailing blanks cut.
  std::u32string Glyphs(int row) const {
    std::u32string glyphs;
    for (const PaneCell& cell : cells[static_cast<std::size_t>(row - 1)]) glyphs += cell.glyph;
    return glyphs.substr(0, glyphs.find_last_not_of(U' ') + 1);
  }
  // A row as UTF-8 text, trailing blanks cut.
  std::string Text(int row) const {
    std::string text;
    for (const char32_t glyph : Glyphs(row)) text += Utf8(glyph);
    return text;
  }
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= PaneRows; ++row) {
      if (Text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// The SGR state of tmux's `capture-pane -e` output as a PC attribute. The terminal's default
// colours count as the PC's light grey on black; bold counts as the bright half of the colours.
class SgrAttribute {
 public:
  std::uint8_t Attribute() const {
    return static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | background_ << 4 | foreground_);
  }
  void Apply(const std::string& parameters) {
    std::vector<int> codes;
    std::istringstream in(parameters);
    for (std::string code; std::getline(in, code, ';');) {
      codes.push_back(code.empty() ? 0 : std::stoi(code));
    }
    if (codes.empty()) codes.push_back(0);
    for (std::size_t at = 0; at < codes.size(); ++at) {
      const int code = codes[at];
      if ((code == 38 || code == 48) && at + 2 < codes.size() && codes[at + 1] == 5) {
        SetIndexed(code == 38, codes[at + 2]);
        at += 2;
      } else {
        ApplyOne(code);
      }
    }
  }

 private:
  // ANSI colour order (red first) into the PC's (blue first).
  static int PcColour(int ansi) { return (ansi & 1) << 2 | (ansi & 2) | (ansi & 4) >> 2; }

  void SetIndexed(bool foreground, int index) {
    const int colour = PcColour(index & 7) | (index & 8);
    if (foreground) foreground_ = colour;
    if (!foreground) background_ = colour & 7;
  }
  void ApplyOne(int code) {
    if (code == 0) *this = SgrAttribute();
    if (code == 1) foreground_ |= 8;
    if (code == 22) foreground_ &= 7;
    if (code == 5) blink_ = true;
    if (code == 25) blink_ = false;
    if (code >= 30 && code <= 37) foreground_ = PcColour(code - 30);
    if (code >= 90 && code <= 97) foreground_ = PcColour(code - 90) | 8;
    if (code == 39) foreground_ = 7;
    if (code >= 40 && code <= 47) background_ = PcColour(code - 40);
    if (code >= 100 && code <= 107) background_ = PcColour(code - 100);
    if (code == 49) background_ = 0;
  }

  int foreground_ = 7;
  int background_ = 0;
  bool blink_ = false;
};

// The cells of `capture-pane -p -e -N` output: the SGR state runs on from row to row.
inline PaneScreen ParseCapture(const std::string& capture) {
  PaneScreen screen;
  SgrAttribute sgr;
  int row = 0;
  int column = 0;
  for (std::size_t at = 0; at < capture.size() && row < PaneRows;) {
    if (capture[at] == '\x1b' && at + 1 < capture.size() && capture[at + 1] == '[') {
      const std::size_t end =
          capture.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", at + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') sgr.Apply(capture.substr(at + 2, end - at - 2));
      at = end + 1;
    } else if (capture[at] == '\n') {
      ++row;
      column = 0;
      ++at;
    } else {
      const char32_t glyph = NextCodePoint(capture, at);
      if (column < PaneColumns) {
        screen.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = {
            glyph, sgr.Attribute()};
      }
      ++column;
    }
  }
  return screen;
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

class TmuxPane {
 public:
  static bool Available() { return !FindOnPath("tmux").empty(); }

  // A pane that runs a shell with the prompt "$ ".
  TmuxPane() : TmuxPane("env PS1='$ ' sh") {}
  // A pane that runs a shell command; the pane goes when the command ends.
  explicit TmuxPane(const std::string& command)
      : tmux_(FindOnPath("tmux")), socket_(directory_.Path("tmux.sock")) {
    Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", command});
    const std::string pid = Tmux({"display-message", "-p", "#{pid}"});
    serverPid_ = static_cast<pid_t>(std::atol(pid.c_str()));
  }
  // The server goes with the pane, also when it does not answer kill-server; the socket goes
  // with the directory.
  ~TmuxPane() {
    Tmux({"kill-server"});
    if (serverPid_ <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::kill(serverPid_, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::kill(serverPid_, 0) == 0) ::kill(serverPid_, SIGKILL);
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs a tmux command on this pane's server; its output.
  std::string Tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{tmux_, "-u", "-S", socket_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCapturingOutput(command);
  }

  void SendKeys(const std::string& literal) { Tmux({"send-keys", "-l", literal}); }
  void SendKey(const std::string& keyName) { Tmux({"send-keys", keyName}); }
  // Types a line into the shell and presses Enter.
  void Type(const std::string& line) {
    SendKeys(line);
    SendKey("Enter");
  }

  PaneScreen Screen() { return ParseCapture(Tmux({"capture-pane", "-p", "-e", "-N"})); }
  // Row r (1-25) as text, trailing blanks cut.
  std::string Row(int row) { return Screen().Text(row); }
  // All 25 rows as text (index 0 is row 1), trailing blanks cut.
  std::vector<std::string> Rows() {
    const PaneScreen screen = Screen();
    std::vector<std::string> rows;
    for (int row = 1; row <= PaneRows; ++row) rows.push_back(screen.Text(row));
    return rows;
  }
  // The wrap flag and the two mouse flags of the pane, as "1 0 0\n".
  std::string Flags() {
    return Tmux({"display-message", "-p", "#{wrap_flag} #{mouse_standard_flag} #{mouse_sgr_flag}"});
  }

  // The first screen that satisfies the test, taken within the timeout.
  std::optional<PaneScreen> WaitForScreen(const std::function<bool(const PaneScreen&)>& test,
                                          double timeoutSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    do {
      PaneScreen screen = Screen();
      if (test(screen)) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }
  bool WaitForText(const std::string& text, double timeoutSeconds = 10) {
    return WaitForScreen([&](const PaneScreen& screen) { return screen.Shows(text); },
                         timeoutSeconds)
        .has_value();
  }
  // The first row (1-25) that starts with the text, within 10 seconds; 0 for none.
  int WaitForRowStarting(const std::string& text) {
    int found = 0;
    WaitForScreen([&](const PaneScreen& screen) {
      for (int row = 1; row <= PaneRows && found == 0; ++row) {
        if (screen.Text(row).rfind(text, 0) == 0) found = row;
      }
      return found != 0;
    });
    return found;
  }

 private:
  // Output goes through a file, not a pipe: the tmux server that a command starts keeps the
  // descriptors it inherited, and a pipe would never reach its end.
  std::string RunCapturingOutput(const std::vector<std::string>& arguments) const {
    std::string outputPath = directory_.Path("output-XXXXXX");
    const int output = mkstemp(outputPath.data());
    if (output < 0) return "";
    unlink(outputPath.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // A fixed environment, so that the pane is the same wherever the tests run.
    std::string path = "PATH=/usr/bin:/bin";
    std::string term = "TERM=xterm-256color";
    std::string home = "HOME=" + directory_.Root().string();
    std::vector<char*> envp{path.data(), term.data(), home.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    std::string out;
    char buffer[4096];
    lseek(output, 0, SEEK_SET);
    for (ssize_t count; (count = read(output, buffer, sizeof buffer)) > 0;) {
      out.append(buffer, static_cast<std::size_t>(count));
    }
    close(output);
    return out;
  }

  TempTree directory_;
  std::string tmux_;
  std::string socket_;
  pid_t serverPid_ = 0;
};

}  // namespace vigilor::testing
