#include "terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/model_terminal.h"
#include "support/sample_screen.h"
#include "terminal/cp437.h"

namespace vigilor {
namespace {

using testing::ExpectShows;
using testing::ModelTerminal;

TEST(TerminalWriterTest, FirstRenderDrawsEverythingThenNothingWhileUnchanged) {
  const ScreenBuffer screen = testing::SampleWaitingScreen();
  TerminalWriter writer(ScreenRows, ScreenColumns);
  ModelTerminal terminal(ScreenRows, ScreenColumns);
  const std::string first = writer.Render(screen);
  terminal.Apply(first);
  ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
  // The bound leaves little more than two bytes for each of the 2000 cells, so a colour sequence
  // for every cell would break it.
  EXPECT_LT(first.size(), 4500u);
  EXPECT_EQ(writer.Render(screen), "");
}

TEST(TerminalWriterTest, OneChangedFieldSendsOnlyThatField) {
  ScreenBuffer screen = testing::SampleWaitingScreen();
  TerminalWriter writer(ScreenRows, ScreenColumns);
  ModelTerminal terminal(ScreenRows, ScreenColumns);
  terminal.Apply(writer.Render(screen));
  // Both values are nine characters wide, so the second overwrites the whole field. The 40 bytes
  // must also cover moving the cursor and any colour change.
  for (const std::string value : {"   17    ", "123456789"}) {
    SCOPED_TRACE(value);
    testing::WriteCells(screen, testing::CounterRow, testing::CounterColumn, value,
                        testing::CounterAttribute);
    const std::string update = writer.Render(screen);
    terminal.Apply(update);
    ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
    EXPECT_LE(update.size(), 40u);
  }
}

TEST(TerminalWriterTest, ControlBytesInCellsNeverReachTheTerminal) {
  ScreenBuffer screen;
  // The codes 0 to 31 fill the start of row 1 through the flat cell array; 127 and 255 go into row
  // 2.
  for (int index = 0; index < 32; ++index) {
    screen.cells[static_cast<std::size_t>(index)].character = static_cast<std::uint8_t>(index);
  }
  screen.At(2, 1).character = 127;
  screen.At(2, 2).character = 255;
  TerminalWriter writer(ScreenRows, ScreenColumns);
  ModelTerminal terminal(ScreenRows, ScreenColumns);
  const std::string bytes = writer.Render(screen);
  terminal.Apply(bytes);
  ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    // Escape, carriage return and line feed may occur as the writer's own control output. The
    // bytes of UTF-8 glyphs are all 0x80 or more and pass.
    EXPECT_TRUE(value >= 0x20 || value == '\x1b' || value == '\r' || value == '\n') << int(value);
  }
}

TEST(TerminalWriterTest, SendsOnlyTheColourPartsThatDiffer) {
  ScreenBuffer screen;
  screen.Fill(Cell{' ', 0x4F});
  TerminalWriter writer(ScreenRows, ScreenColumns);
  // From the unknown state: reset (bold, underline, ...), then all parts.
  EXPECT_EQ(writer.Render(screen).substr(0, 13), "\x1b[H\x1b[0;97;41m");
  // This render only brings the writer to a known colour, the default, so that the first step
  // below has a fixed starting point.
  screen.Fill(Cell{' ', DefaultAttribute});
  writer.Render(screen);

  struct Step {
    std::uint8_t attribute;
    std::string expected;  // the bytes for one cell written at the cursor
  };
  // Each step is relative to the one before. 0x4F to 0x4E keeps background 4, so only the
  // foreground is sent; 0x1E to 0x9E adds just the blink bit 0x80. The last step changes all three
  // parts.
  const std::vector<Step> steps = {
      {0x4F, "\x1b[97;41mX"},  // white on red
      {0x4E, "\x1b[93mX"},     // yellow: the foreground only
      {0x1E, "\x1b[44mX"},     // blue background
      {0x9E, "\x1b[5mX"},      // blink on
      {0x07, "\x1b[37;40;25mX"},
  };
  int column = 1;
  for (const Step& step : steps) {
    screen.At(1, column) = Cell{'X', step.attribute};
    screen.cursorColumn = ++column;  // the cursor rests after the cell: no move is needed
    EXPECT_EQ(writer.Render(screen), step.expected) << int(step.attribute);
  }
}

// Each move is the shortest of an absolute one, line feeds, a relative one, one from the row's
// start, or the unchanged cells rewritten; the absolute move wins a tie against the others.
TEST(TerminalWriterTest, MovesTakeTheShortestForm) {
  struct Move {
    int fromRow, fromColumn, row, column;
    std::string expected;  // the bytes for an X written at row, column
  };
  const std::vector<Move> moves = {
      {5, 10, 5, 40, "\x1b[30CX"},  // right along the row
      {5, 40, 5, 10, "\x1b[30DX"},  // left: the relative move wins the tie with "\r\x1b[9C"
      {5, 40, 5, 2, "\r\x1b[CX"},   // from the row's start
      {5, 40, 5, 1, "\rX"},
      {5, 10, 6, 10, "\r\n\x1b[9CX"},    // a line feed, then along the row
      {2, 10, 20, 10, "\x1b[18BX"},      // down, in the same column
      {20, 10, 3, 10, "\x1b[17AX"},      // up
      {20, 10, 1, 1, "\x1b[HX"},         // home
      {20, 10, 12, 70, "\x1b[12;70HX"},  // absolute: shorter than "\x1b[8A\x1b[60C"
      {5, 10, 5, 13, "   X"},            // three blanks in the current colours, for a move of four
      {7, 10, 7, 13, "\x1b[3CX"},        // not over a cell in other colours
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(std::to_string(move.fromRow) + "," + std::to_string(move.fromColumn) + " to " +
                 std::to_string(move.row) + "," + std::to_string(move.column));
    ScreenBuffer screen;
    screen.At(7, 11) = Cell{' ', 0x1F};
    TerminalWriter writer(ScreenRows, ScreenColumns);
    screen.cursorRow = move.fromRow;
    screen.cursorColumn = move.fromColumn;
    writer.Render(screen);
    screen.At(move.row, move.column) = Cell{'X', DefaultAttribute};
    screen.cursorRow = move.row;
    screen.cursorColumn = move.column + 1;
    EXPECT_EQ(writer.Render(screen), move.expected);
  }
}

// Random edits rendered one after another must keep the terminal equal to the buffer,
// on a full-size terminal and on a smaller one that shows only part of the screen.
TEST(TerminalWriterTest, RandomUpdatesKeepTheTerminalInStep) {
  struct Size {
    int rows, columns;
  };
  for (const Size size : {Size{25, 80}, Size{30, 100}, Size{10, 40}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    // The seed depends only on the size, so a failing round comes back on the next run.
    std::mt19937 random(size.rows * 1000 + size.columns);
    ScreenBuffer screen = testing::SampleWaitingScreen();
    TerminalWriter writer(size.rows, size.columns);
    ModelTerminal terminal(size.rows, size.columns);
    for (int round = 0; round < 60; ++round) {
      const int edits = static_cast<int>(random() % 20);
      for (int edit = 0; edit < edits; ++edit) {
        // Edits and the cursor range over the whole screen even when the terminal is smaller, so
        // some fall outside what it can show.
        const int row = 1 + static_cast<int>(random() % ScreenRows);
        const int column = 1 + static_cast<int>(random() % ScreenColumns);
        const int length = 1 + static_cast<int>(random() % 12);
        // About three edits in four share 0x17, which mixes runs of one colour with sudden
        // changes.
        const auto attribute = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0x17);
        // A run stops at the right edge: 12 cells from column 75 end at column 80.
        for (int at = column; at < std::min(column + length, ScreenColumns + 1); ++at) {
          screen.At(row, at) = Cell{static_cast<std::uint8_t>(random()), attribute};
        }
      }
      screen.cursorRow = 1 + static_cast<int>(random() % ScreenRows);
      screen.cursorColumn = 1 + static_cast<int>(random() % ScreenColumns);
      terminal.Apply(writer.Render(screen));
      ExpectShows(terminal, screen, size.rows, size.columns);
      // Once the two differ, later rounds would mostly repeat the same failure.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vigilor
