// Every screen a person sees, pinned: the built program runs in an 80 x 25 tmux pane on a
// fixture package, and at chosen moments (a given counter, a given countdown step) its screen
// is compared cell by cell, text and colours, with the files in tests/e2e/screens/.
// VIGILOR_UPDATE_SCREENS=1 writes those files instead (tests/e2e/screens/README.md).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/lock_holder.h"
#include "support/no_locks.h"
#include "support/pinned_screen.h"
#include "support/tmux_pane.h"

namespace vigilor::testing {
namespace {

// A moment to pin: once the pane shows `text` (at row and column; column 0: anywhere in the
// row; row 0: anywhere),
// or once the program has ended, the screen is compared with the files of `screen`; then
// `keys` are typed.
struct Moment {
  std::string screen;
  int row = 0;
  int column = 0;
  std::string text{};
  bool afterExit = false;
  std::string keys{};
};

struct ScreenCase {
  std::string name;
  std::function<void(BbsFixture&)> arrange{};
  std::string arguments{};
  // Further environment of the program, as NAME=value words.
  std::string environment{};
  // A package file that a second process holds with the deny-read mark until the first moment
  // has been compared (before its keys are typed).
  std::string lockedFile{};
  std::vector<Moment> moments{};
  int exitCode = 0;
  // Empties Tolvane.cfg under a debugger once the start-up check has passed, the only way the
  // wait can find it empty.
  bool emptyConfigAtWait = false;

  friend void PrintTo(const ScreenCase& screenCase, std::ostream* out) { *out << screenCase.name; }
};

// The package files under DOS names, so that every name on the screen is the same on each run.
void UseDosNodeNames(BbsFixture& bbs) {
  std::vector<std::string> nodeDirs;
  for (int node = 1; node <= 3; ++node) {
    nodeDirs.push_back("C:\\pcb\\node" + std::to_string(node));
    bbs.Package().WriteFile("pcb/node" + std::to_string(node) + "/pcboard.dat",
                            BbsConfigText("C:\\pcb\\usernet.xxx"));
  }
  bbs.Package().WriteNodeConfig(nodeDirs);
}

void RemovePackageFiles(BbsFixture& bbs, const std::vector<std::string>& names) {
  for (const std::string& name : names) std::filesystem::remove(bbs.Package().Path(name));
}

bool ShowsAt(const PaneScreen& screen, const Moment& moment) {
  if (moment.row == 0) return screen.Shows(moment.text);
  const std::string row = screen.Text(moment.row);
  if (moment.column == 0) return row.find(moment.text) != std::string::npos;
  std::size_t at = 0;
  for (int cell = 1; cell < moment.column && at < row.size(); ++cell) NextCodePoint(row, at);
  return row.compare(at, moment.text.size(), moment.text) == 0;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

std::string PaneCommand(const ScreenCase& screenCase, const BbsFixture& bbs,
                        const std::string& exitFile) {
  const std::string dir = bbs.Package().Dir();
  const std::string environment =
      "env 'TOLVANE=C:\\' TOLVANE_DRIVES=C=" + dir + " " + screenCase.environment + " ";
  std::string program = std::string(VIGILOR_BINARY) + " " + screenCase.arguments;
  if (screenCase.emptyConfigAtWait) {
    // The debugger's own output goes to a file; the program keeps the pane's terminal.
    const std::string script = bbs.Package().Path("empty-config.gdb");
    std::ofstream(script) << "set breakpoint pending off\n"
                          << "break vigilor::PrepareNodeWait\n"
                          << "commands\n  shell : > " << dir << "/Tolvane.cfg\n  continue\nend\n"
                          << "run\nquit $_exitcode\n";
    // LeakSanitizer, in a sanitizer build, cannot run under a debugger.
    program = "ASAN_OPTIONS=detect_leaks=0 gdb -q -nx -batch -ex \"set inferior-tty $(tty)\" -x " +
              script + " --args " + program + " > " + dir + "/gdb.log 2>&1 < /dev/null";
  }
  // Standard error goes to a file: the pinned screens are the program's own, and what it adds
  // on standard error is tested in plain runs.
  return "cd " + dir + " && " + environment + program + " 2> " + dir + "/stderr; echo $? > " +
         exitFile + "; sleep 600";
}

int WaitForExitCode(const std::string& exitFile, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
  int code = -1;
  while (code < 0 && std::chrono::steady_clock::now() < deadline) {
    std::ifstream(exitFile) >> code;
    if (code < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return code;
}

class ScreensTmuxTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreensTmuxTest, ShowsThePinnedScreens) {
  const ScreenCase& screenCase = GetParam();
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  if (screenCase.emptyConfigAtWait && FindOnPath("gdb").empty()) GTEST_SKIP() << "no gdb";
  BbsFixture bbs;
  UseDosNodeNames(bbs);
  if (screenCase.arrange) screenCase.arrange(bbs);
  std::optional<LockHolder> lock;
  if (!screenCase.lockedFile.empty())
    lock.emplace(bbs.Package().Path(screenCase.lockedFile), LockKind::DenyRead);
  const std::string exitFile = bbs.Package().Path("exit-code");
  TmuxPane pane(PaneCommand(screenCase, bbs, exitFile));

  int exitCode = -1;
  for (const Moment& moment : screenCase.moments) {
    if (moment.afterExit) {
      exitCode = WaitForExitCode(exitFile, 20);
      ExpectScreen(pane, moment.screen);
    } else {
      const auto screen =
          pane.WaitForScreen([&](const PaneScreen& shown) { return ShowsAt(shown, moment); }, 20);
      ASSERT_TRUE(screen.has_value())
          << moment.screen << ": never showed \"" << moment.text << "\"; the pane shows:\n"
          << Joined(ScreenTextRows(pane.Screen()));
      ExpectScreen(*screen, moment.screen);
    }
    if (lock) lock->Release();
    if (!moment.keys.empty()) pane.SendKeys(moment.keys);
  }
  if (exitCode < 0) exitCode = WaitForExitCode(exitFile, 20);
  EXPECT_EQ(exitCode, screenCase.exitCode);
}

// Screens that show at once: the run ends by itself before any wait.
const ScreenCase kScreensAtOnce[] = {
    {.name = "OptionsFileMissing",
     .arrange = [](BbsFixture& bbs) { RemovePackageFiles(bbs, {"Tolvane.opt"}); },
     .arguments = "/WaitDown:3:5",
     .moments = {{.screen = "startup-options-missing", .afterExit = true}},
     .exitCode = 5},
    {.name = "OptionsFileOfTheWrongLength",
     .arrange = [](BbsFixture& bbs) { bbs.Package().WriteOptionsOfLength(284); },
     .arguments = "/WaitDown:3:5",
     .moments = {{.screen = "startup-options-not-configured", .afterExit = true}},
     .exitCode = 5},
    {.name = "TextFileMissing",
     .arrange = [](BbsFixture& bbs) { RemovePackageFiles(bbs, {"Tolvane.dat"}); },
     .arguments = "/WaitDown:3:5",
     .moments = {{.screen = "startup-text-missing", .afterExit = true}},
     .exitCode = 5},
    {.name = "NodeConfigurationMissing",
     .arrange = [](BbsFixture& bbs) { RemovePackageFiles(bbs, {"Tolvane.cfg"}); },
     .arguments = "/WaitDown:3:5",
     .moments = {{.screen = "startup-not-configured", .afterExit = true}},
     .exitCode = 10},
    {.name = "BbsConfigurationMissing",
     .arrange = [](BbsFixture& bbs) { RemovePackageFiles(bbs, {"pcb/node3/pcboard.dat"}); },
     .arguments = "/WaitDown:3:5",
     .moments = {{.screen = "wait-file-missing", .afterExit = true}},
     .exitCode = 5},
    {.name = "NoFileSharing",
     .arguments = "/WaitDown:3:5",
     .environment = NoLocksEnvironmentWords(),
     .moments = {{.screen = "startup-no-file-sharing", .afterExit = true}},
     .exitCode = 5},
    // A key cuts the error box's pause short.
    {.name = "ErrorBox",
     .arrange =
         [](BbsFixture& bbs) {
           bbs.Package().WriteFile("pcb/node3/pcboard.dat",
                                   BbsConfigText("C:\\pcb\\usernet.xxx", 60));
         },
     .arguments = "/WaitDown:3:5",
     .moments =
         {{.screen = "error-box", .row = 15, .column = 12, .text = "Error Code 0:1", .keys = "q"}},
     .exitCode = 62},
};

// Screens that a wait, a pause or a prompt shows in real time. Short waits only: a maximum wait
// of 0 probes after one step, and a node that is already in the wanted state is confirmed after
// one pause of about 9 seconds.
const ScreenCase kScreensInRealTime[] = {
    {.name = "CountingThenAKey",
     .arrange = [](BbsFixture& bbs) { bbs.Status().SetNode(3, true, 'E'); },
     .arguments = "/WaitDown:3:600",
     .moments =
         {{.screen = "wait-counting", .row = 13, .column = 15, .text = "    3    ", .keys = "q"},
          {.screen = "ending-key", .afterExit = true}},
     .exitCode = 15},
    {.name = "CountdownThenDown",
     .arguments = "/WaitDown:3:0",
     .moments = {{.screen = "wait-countdown", .row = 25, .text = "Pausing for 9 seconds"},
                 {.screen = "ending-down", .afterExit = true}},
     .exitCode = 0},
    {.name = "Up",
     .arrange = [](BbsFixture& bbs) { bbs.Status().SetNode(3, true, ' '); },
     .arguments = "/WaitUp:3:0",
     .moments = {{.screen = "ending-up", .afterExit = true}},
     .exitCode = 0},
    {.name = "TimeLimit",
     .arrange = [](BbsFixture& bbs) { bbs.Status().SetNode(3, true, ' '); },
     .arguments = "/WaitDown:3:0",
     .moments = {{.screen = "ending-limit", .afterExit = true}},
     .exitCode = 10},
    {.name = "Usage",
     .arguments = "",
     .moments = {{.screen = "usage-prompt", .row = 25, .column = 1, .text = " 1 ", .keys = "q"},
                 {.screen = "usage-after", .afterExit = true}},
     .exitCode = 5},
    {.name = "ConfigurationMissingWindow",
     .arguments = "/WaitDown:3:5",
     .moments = {{.screen = "config-missing", .row = 25, .column = 1, .text = " 1 ", .keys = "q"}},
     .exitCode = 10,
     .emptyConfigAtWait = true},
    // A key cuts the conflict window's pause short once the lock is gone; that key then ends
    // the wait.
    {.name = "SharingConflictWindow",
     .arguments = "/WaitDown:3:5",
     .lockedFile = "Tolvane.cfg",
     .moments = {{.screen = "sharing-conflict",
                  .row = 19,
                  .column = 13,
                  .text = "  ReTry #1 in 5 Seconds",
                  .keys = "q"}},
     .exitCode = 15},
};

INSTANTIATE_TEST_SUITE_P(AtOnce, ScreensTmuxTest, ::testing::ValuesIn(kScreensAtOnce),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(RealTime, ScreensTmuxTest, ::testing::ValuesIn(kScreensInRealTime),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vigilor::testing
