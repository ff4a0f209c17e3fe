// The terminal layer on a real terminal: the console probe runs in a tmux pane, and the pane's
// cells, colours, modes and tty settings are read back through tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_tree.h"
#include "support/tmux_pane.h"

namespace vigilor::testing {
namespace {

const std::string Probe = std::string(VIGILOR_TOOLS_DIR) + "/console_probe";

void ExpectPatternShown(TmuxPane& pane) {
  const PaneScreen screen = pane.Screen();
  EXPECT_EQ(screen.Glyphs(1), U"PROBE READY");  // not scrolled by the cell in row 25, column 80
  EXPECT_EQ(screen.Glyphs(3).substr(4), U"┌──┐           ╔═╗");
  EXPECT_EQ(screen.Glyphs(4).substr(4), U"│  │           ╚═╝");
  EXPECT_EQ(screen.Glyphs(7), U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂ E");
  const std::u32string lastRow = screen.Glyphs(25);
  EXPECT_EQ(lastRow.size(), 80u);
  EXPECT_EQ(lastRow.back(), U'Z');

  // Colours as the PC attribute of each cell, read back from the terminal's SGR codes.
  EXPECT_EQ(screen.At(1, 1).attribute, 0x1F);  // white on blue
  EXPECT_EQ(screen.At(3, 5).attribute, 0x0E);  // yellow on black
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(screen.At(9, 1 + colour).attribute, colour == 0 ? 0x70 : colour) << colour;
  }
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_EQ(screen.At(10, 1 + colour).attribute, 0x0F | colour << 4) << colour;
  }
  EXPECT_EQ(screen.At(11, 1).attribute, 0x8C);  // blinking light red
}

// The tty is back in cooked mode with echo, and auto-wrap and mouse reporting are restored.
void ExpectTerminalRestored(TmuxPane& pane) {
  EXPECT_EQ(pane.Flags(), "1 0 0\n");
  pane.Type("echo STTY $(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(echo|icanon|isig|ixon)')");
  const int row = pane.WaitForRowStarting("STTY ");
  ASSERT_NE(row, 0);
  EXPECT_EQ(pane.Row(row), "STTY ixon isig icanon echo");
}

TEST(TerminalTmuxTest, ProbeDrawsTakesAKeyAndLeavesTheTerminalUsable) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.Type(Probe + " key; echo EXIT=$?");
  ASSERT_NE(pane.WaitForRowStarting("PROBE READY"), 0);
  ExpectPatternShown(pane);
  EXPECT_EQ(pane.Flags(), "0 1 1\n");  // auto-wrap off, mouse reporting on while it runs

  // A left click on row 3, column 10, then F1: the report must not end the wait as a key.
  pane.SendKeys("\x1b[<0;10;3M");
  pane.SendKey("F1");
  ASSERT_EQ(pane.WaitForRowStarting("EXIT="), 20);
  EXPECT_EQ(pane.Row(20), "EXIT=0");
  EXPECT_EQ(pane.Row(18), "KEY 00 3B");
  EXPECT_EQ(pane.Row(19), "MOUSE 3 10 1 0");
  ExpectTerminalRestored(pane);
}

TEST(TerminalTmuxTest, RedrawsAfterAResizeAndSigtermRestoresTheTerminal) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const TempTree scratch;
  const std::string pidFile = scratch.Path("probe.pid");
  TmuxPane pane;
  pane.Type(Probe + " sleep " + pidFile + "; echo EXIT=$?");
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
  for (int attempt = 0; attempt < 100 && pane.Screen().Glyphs(25).size() != 80; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ExpectPatternShown(pane);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_NE(pane.WaitForRowStarting("EXIT="), 0);
  EXPECT_EQ(pane.Row(20), "EXIT=143");
  EXPECT_EQ(pane.Screen().Glyphs(1), U"PROBE READY");  // the screen stays as drawn
  ExpectTerminalRestored(pane);
}

}  // namespace
}  // namespace vigilor::testing
