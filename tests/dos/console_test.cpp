/*
 * Writes through a Console and checks the ScreenBuffer underneath it, where rows run from 1 to 25
 * and columns from 1 to 80. The fixture tests read cells, attributes, rows and the cursor straight
 * from those two objects. The last test takes the longer path: a TerminalWriter turns the buffer
 * into output, a model terminal applies it, and the model is compared with the buffer after each
 * write.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/model_terminal.h"
#include "support/sample_screen.h"
#include "support/screen_text.h"
#include "terminal/terminal_writer.h"

namespace vigilor {
namespace {

using testing::RowText;

class ConsoleTest : public ::testing::Test {
 protected:
  ScreenBuffer screen;
  // The console writes into this buffer, so the buffer must be declared first and be destroyed
  // last.
  Console console{screen};
};

TEST_F(ConsoleTest, WritesInCurrentColoursAndMovesRight) {
  console.SetColours(15, 4);
  console.MoveCursor(3, 10);
  console.WriteText("AB");
  // The attribute holds the background in its high four bits and the foreground in the low four: 4
  // * 16 + 15 = 0x4F.
  EXPECT_EQ(screen.At(3, 10), (Cell{'A', 0x4F}));
  EXPECT_EQ(screen.At(3, 11), (Cell{'B', 0x4F}));
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.CursorColumn(), 12);
}

TEST_F(ConsoleTest, BlinkingForegroundSetsBit7) {
  console.SetColours(16 + 14, 1);
  // A foreground of 30 is 16 + 14: the 16 moves to bit 7, 14 stays in the low bits, and background
  // 1 adds 0x10, which gives 0x9E.
  EXPECT_EQ(console.CurrentAttribute(), 0x80 | 0x10 | 0x0E);
}

TEST_F(ConsoleTest, WrapsAfterColumn80ToTheNextRow) {
  console.MoveCursor(5, 79);
  console.WriteText("xyz");
  EXPECT_EQ(screen.At(5, 79).character, 'x');
  EXPECT_EQ(screen.At(5, 80).character, 'y');
  EXPECT_EQ(screen.At(6, 1).character, 'z');
}

TEST_F(ConsoleTest, EightyCharactersOnRow25DoNotScroll) {
  console.MoveCursor(24, 1);
  console.WriteText("above");
  console.MoveCursor(25, 1);
  console.WriteText(std::string(80, '#'));
  EXPECT_EQ(RowText(screen, 24).substr(0, 5), "above");
  EXPECT_EQ(RowText(screen, 25), std::string(80, '#'));
  // Filling the last cell leaves the cursor on it; moving on to a next row would scroll "above"
  // off row 24.
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.CursorColumn(), 80);
}

TEST_F(ConsoleTest, TextOverSeveralRowsFillsThemAndTheLastCellTakesTheOverflow) {
  std::string text;
  for (int index = 0; index < 170; ++index) text += static_cast<char>('a' + index % 26);
  console.MoveCursor(3, 1);
  console.WriteText(text);
  EXPECT_EQ(RowText(screen, 3), text.substr(0, 80));
  EXPECT_EQ(RowText(screen, 4), text.substr(80, 80));
  EXPECT_EQ(RowText(screen, 5).substr(0, 11), text.substr(160) + " ");
  // 170 characters are two full rows and ten more, so the cursor stops at column 11 of the third
  // row.
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.CursorColumn(), 11);

  console.MoveCursor(25, 79);
  console.WriteText("abcd");
  // Columns 78 to 80: "a" lands on 79, then "b", "c" and "d" overwrite one another on 80.
  EXPECT_EQ(RowText(screen, 25).substr(77), " ad");
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.CursorColumn(), 80);
}

TEST_F(ConsoleTest, LineEndOnRow25ScrollsAndBlanksTheLastRow) {
  console.SetColours(7, 1);
  console.MoveCursor(1, 1);
  console.WriteText("first");
  console.MoveCursor(25, 1);
  console.WriteLine("last");
  EXPECT_EQ(RowText(screen, 24).substr(0, 4), "last");
  EXPECT_EQ(RowText(screen, 25), std::string(80, ' '));
  // The row that scrolls in takes the current colours, 7 on 1, and not those of the row above.
  EXPECT_EQ(screen.At(25, 1).attribute, 0x17);
  EXPECT_NE(RowText(screen, 1).substr(0, 5), "first");
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, ClearScreenFillsWithCurrentColoursAndHomesTheCursor) {
  console.MoveCursor(10, 10);
  console.SetColours(0, 0);
  console.ClearScreen();
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 0x00}));
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, WriteNumberWritesSignPlaceDigitsAndOneBlank) {
  console.WriteNumber(1, LineEnd::No);
  console.WriteNumber(-5, LineEnd::Yes);
  // " 1 " and "-5 " take six columns; the seventh blank was there before.
  EXPECT_EQ(RowText(screen, 1).substr(0, 7), " 1 -5  ");
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);
}

// The writer compares only the rows marked as written: every way the console writes must mark
// what it changed, a scroll every row.
TEST(TerminalWriterTest, EveryConsoleWriteReachesTheTerminal) {
  ScreenBuffer screen = testing::SampleWaitingScreen();
  Console console(screen);
  TerminalWriter writer(ScreenRows, ScreenColumns);
  testing::ModelTerminal terminal(ScreenRows, ScreenColumns);
  // This first pass brings the model level with the sample screen, so a later mismatch comes from
  // the write just made.
  terminal.Apply(writer.Render(screen));
  struct Write {
    const char* what;
    std::function<void()> write;
  };
  const std::vector<Write> writes = {
      {"text", [&] { console.MoveCursor(12, 30), console.WriteText("Pausing for 9"); }},
      {"a line end that scrolls",
       [&] { console.MoveCursor(25, 75), console.WriteLine("row 25 wraps"); }},
      {"cleared screen", [&] { console.SetColours(15, 1), console.ClearScreen(); }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.what);
    write.write();
    terminal.Apply(writer.Render(screen));
    testing::ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
  }
}

}  // namespace
}  // namespace vigilor
