/*
 * Prints into windows and then checks the screen cells, their attributes and the cursor kept in
 * the current window's record. Most tests share a window nine columns wide and five rows high,
 * opened in SetUp, and read its rows as nine-character strings; the others open a window of their
 * own. Cursor positions count from 1 at the interior's top left cell, while Cells and Attributes
 * take screen positions. Print places the cursor first, whereas a bare PrintInWindow goes on where
 * the last call left it, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "window/window_fixture.h"
#include "window/window_table.h"

namespace vigilor {
namespace {

using testing::Layout;
using testing::WindowTest;

// A nine-column window: interior rows 5-9 (height 5), columns 11-19; frame blue on cyan so
// that scrolled-in blanks (background 3) differ from the white interior.
class NineColumnWindow : public WindowTest {
 protected:
  // The base SetUp has to run first: it paints the pattern and empties the window table, which
  // would forget a window opened earlier. An attribute is background times 16 plus foreground, so
  // text here is 0x70 and the frame 0x31.
  void SetUp() override {
    WindowTest::SetUp();
    WindowLayout layout = Layout(1, 5, 11, 9, 19);
    layout.frameForeground = 1;
    layout.frameBackground = 3;
    windows.OpenWindow(layout);
    windows.SetWindowColours(0, 7);
  }
  // Interior row r (1-5) as nine characters.
  std::string Line(int row) const { return Cells(4 + row, 11, 19); }
  void ExpectCursor(int row, int column) const {
    EXPECT_EQ(Current().cursorRow, row);
    EXPECT_EQ(Current().cursorColumn, column);
  }
  void Print(int mode, std::string_view text, int row, int column) {
    windows.SetWindowCursor(row, column);
    windows.PrintInWindow(mode, text);
  }
};

const std::string Blank9(9, ' ');

TEST_F(NineColumnWindow, LineModeWritesWhatFitsThenMovesToTheNextLine) {
  // Eleven characters meet nine cells: J and K are dropped, not carried to row 2, and the frame at
  // column 20 stays intact.
  Print(PrintModes::Line, "ABCDEFGHIJK", 1, 1);
  EXPECT_EQ(Line(1), "ABCDEFGHI");
  EXPECT_EQ(Cells(5, 20, 20), "\xB3");
  ExpectCursor(2, 1);
  windows.PrintInWindow(PrintModes::Line, "XY");
  EXPECT_EQ(Line(2), "XY       ");
  EXPECT_EQ(Attributes(6, 11, 12), "7070");

  // From column 7 three cells are left, so T is lost. The cursor goes to column 1 of the next row,
  // not back to column 7.
  Print(PrintModes::Line, "QRST", 3, 7);
  EXPECT_EQ(Line(3), "      QRS");
  ExpectCursor(4, 1);
}

TEST_F(NineColumnWindow, LineModeOnTheLastRowScrollsTheInterior) {
  // The fifth line is written on row 5 and scrolls at once, so "one" is gone and the cursor waits
  // on an empty last row.
  for (const char* text : {"one", "two", "three", "four", "five"}) {
    windows.PrintInWindow(PrintModes::Line, text);
  }
  ExpectCursor(5, 1);
  EXPECT_EQ(Line(1), "two      ");
  EXPECT_EQ(Line(4), "five     ");
  EXPECT_EQ(Line(5), Blank9);
  EXPECT_EQ(Attributes(9, 11, 19), "303030303030303030");
  EXPECT_EQ(Cells(4, 10, 20), testing::FrameLine('\xDA', 9, '\xC4', '\xBF'));
  EXPECT_EQ(Cells(10, 10, 20), testing::FrameLine('\xC0', 9, '\xC4', '\xD9'));
}

TEST_F(NineColumnWindow, StayingModesLeaveTheCursorAfterTheWholeText) {
  // The column stops at 10, one past the last cell: from column 4 only six of twelve characters
  // fit, and 4 + 6 is 10.
  const struct {
    int mode;
    std::string text;
    int column;
    int expectedColumn;
  } cases[] = {
      {PrintModes::LineStay, "AB", 3, 5},
      {PrintModes::LineStay, "ABCDEFGHI", 1, 10},
      {PrintModes::LineStay, "ABCDEFGHIJKL", 4, 10},
      {PrintModes::WordWrapStay, "AAAA BB", 1, 8},
  };
  for (const auto& c : cases) {
    Print(c.mode, c.text, 2, c.column);
    ExpectCursor(2, c.expectedColumn);
  }

  // A full line takes nothing more.
  Print(PrintModes::LineStay, "ABCDEFGHI", 3, 1);
  windows.PrintInWindow(PrintModes::LineStay, "Z");
  EXPECT_EQ(Line(3), "ABCDEFGHI");
  EXPECT_EQ(Line(4), Blank9);
  ExpectCursor(3, 10);
}

TEST_F(NineColumnWindow, CharacterWrapFillsRowsAndKeepsTheColumnOfTheLastPiece) {
  // Full rows continue at column 1 of the next row, and after the third the cursor stands at 4,1.
  Print(PrintModes::CharacterWrap, std::string(9, 'a') + std::string(9, 'b') + std::string(9, 'c'),
        1, 1);
  EXPECT_EQ(Line(1), std::string(9, 'a'));
  EXPECT_EQ(Line(2), std::string(9, 'b'));
  EXPECT_EQ(Line(3), std::string(9, 'c'));
  ExpectCursor(4, 1);

  // A piece that needs no wrapping moves the cursor down but keeps its starting column, 5.
  Print(PrintModes::CharacterWrap, "XY", 4, 5);
  EXPECT_EQ(Line(4), "    XY   ");
  ExpectCursor(5, 5);

  // Three letters fit from column 7 and the other nine fill row 2. The stay mode leaves the cursor
  // behind them at column 10 and does not go on to row 3.
  Print(PrintModes::CharacterWrapStay, "ABCDEFGHIJKL", 1, 7);
  EXPECT_EQ(Line(1), "aaaaaaABC");
  EXPECT_EQ(Line(2), "DEFGHIJKL");
  ExpectCursor(2, 10);
}

TEST_F(NineColumnWindow, WordWrapBreaksWithinTheCellsLeft) {
  // The break is the last blank inside the cells left. "AAAA BBBB" would fill nine cells exactly,
  // but the blank after it is the tenth character, so the break falls after AAAA. A piece without
  // a blank is cut at the width, and a rest of blanks takes no row.
  const struct {
    std::string text;
    int column;
    std::string line1, line2;
    int cursorRow, cursorColumn;
  } cases[] = {
      {"AAAA BBBB CCCC", 1, "AAAA     ", "BBBB CCCC", 3, 1},
      {"ABCDEFGHIJKL", 1, "ABCDEFGHI", "JKL      ", 3, 1},
      {"ABCDEFGHI   ", 1, "ABCDEFGHI", Blank9, 2, 1},
      {"SHORT", 5, "    SHORT", Blank9, 2, 5},
      {"AB CD EF", 4, "   AB CD ", "EF       ", 3, 1},
  };
  for (const auto& c : cases) {
    // Opening handle 1 again gives each case a blank interior, so the text of the case before
    // cannot show through.
    windows.OpenWindow(Layout(1, 5, 11, 9, 19));
    Print(PrintModes::WordWrap, c.text, 1, c.column);
    EXPECT_EQ(Line(1), c.line1) << c.text;
    EXPECT_EQ(Line(2), c.line2) << c.text;
    EXPECT_EQ(Line(3), Blank9) << c.text;
    ExpectCursor(c.cursorRow, c.cursorColumn);
  }
}

TEST_F(NineColumnWindow, WordWrapStayEndsAfterTheLastPiece) {
  // The second piece, "BBBB CC", has seven characters, which puts the cursor at column 8.
  Print(PrintModes::WordWrapStay, "AAAA BBBB CC", 1, 1);
  EXPECT_EQ(Line(2), "BBBB CC  ");
  ExpectCursor(2, 8);
}

TEST_F(NineColumnWindow, UnknownModesWriteNothing) {
  const ScreenBuffer before = screen;
  for (const int mode : {0, 5, -4, 99}) Print(mode, "TEXT", 2, 3);
  EXPECT_EQ(screen.cells, before.cells);
  ExpectCursor(2, 3);
}

TEST_F(NineColumnWindow, SeparatorJoinsTheFrameOnInteriorRowsOnly) {
  // Interior row 2 is screen row 6. The side bars at columns 10 and 20 become joints in the
  // frame's colours, and the cursor does not move.
  windows.DrawWindowSeparator(2);
  EXPECT_EQ(Cells(6, 10, 20), testing::FrameLine('\xC3', 9, '\xC4', '\xB4'));
  EXPECT_EQ(Attributes(6, 10, 10), "31");
  ExpectCursor(1, 1);

  const ScreenBuffer before = screen;
  // Rows 0 and 6 lie just outside the five interior rows, on the frame lines.
  windows.DrawWindowSeparator(0);
  windows.DrawWindowSeparator(6);
  EXPECT_EQ(screen.cells, before.cells);
}

TEST_F(WindowTest, SeparatorOfDoubleAndBorderlessFrames) {
  WindowLayout layout = Layout(1, 5, 11, 9, 19);
  layout.border = 2;
  windows.OpenWindow(layout);
  windows.DrawWindowSeparator(5);
  EXPECT_EQ(Cells(9, 10, 20), testing::FrameLine('\xCC', 9, '\xCD', '\xB9'));

  // Without a border the line is a single one and also covers the two columns where a frame would
  // stand, eleven cells in all.
  layout.border = 0;
  windows.OpenWindow(layout);
  windows.DrawWindowSeparator(1);
  EXPECT_EQ(Cells(5, 10, 20), std::string(11, '\xC4'));
}

TEST_F(NineColumnWindow, ScrollWindowUpMovesOnlyTheInterior) {
  // Printing the fifth line already scrolls once and leaves 2 to 5 on rows 1 to 4. Two more rows
  // up leave 4 and 5.
  for (const char* text : {"1", "2", "3", "4", "5"}) windows.PrintInWindow(PrintModes::Line, text);
  windows.SetWindowCursor(2, 2);
  windows.ScrollWindowUp(2);
  EXPECT_EQ(Line(1), "4        ");
  EXPECT_EQ(Line(2), "5        ");
  EXPECT_EQ(Line(3), Blank9);
  EXPECT_EQ(Line(4), Blank9);
  EXPECT_EQ(Attributes(9, 11, 11), "30");
  EXPECT_EQ(Cells(9, 10, 10), "\xB3");
  ExpectCursor(2, 2);
}

// The example interior of columns 10-70 (width 61).
TEST_F(WindowTest, CentredTextRoundsHalvesToEven) {
  windows.OpenWindow(Layout(1, 8, 10, 19, 70));
  // The start is the middle column 40 less half the length, with halves rounded to even: 21 gives
  // 10.5, so 10 and column 30; 23 gives 11.5, so 12 and column 28. Length 65 is cut to 61 first.
  const struct {
    int length;
    int column;
  } cases[] = {{20, 30}, {21, 30}, {23, 28}, {1, 40}, {60, 10}, {61, 10}, {65, 10}};
  int row = 1;
  for (const auto& c : cases) {
    // Column 35 must have no effect, since centring goes by the interior and not by the cursor.
    windows.SetWindowCursor(row, 35);
    windows.PrintInWindow(PrintModes::Centred,
                          std::string(static_cast<std::size_t>(c.length), 'x'));
    const std::string line = Cells(7 + row, 10, 70);
    EXPECT_EQ(static_cast<int>(line.find('x')) + 10, c.column) << c.length;
    EXPECT_EQ(static_cast<int>(line.find_last_of('x') - line.find('x')) + 1, std::min(c.length, 61))
        << c.length;
    EXPECT_EQ(Current().cursorRow, row + 1);
    EXPECT_EQ(Current().cursorColumn, 1);
    ++row;
  }
  EXPECT_EQ(Cells(8 + 5, 9, 9), "\xB3") << "a text as wide as the interior stays inside the frame";
}

TEST_F(WindowTest, CentredHeadingOnTheTopFrameLine) {
  windows.OpenWindow(Layout(1, 8, 10, 19, 70));
  // Row 0 addresses the top frame line. Seven characters start at column 40 - 4 = 36, and the
  // cursor then moves to row 1.
  windows.SetWindowCursor(0, 1);
  windows.SetWindowColours(4, 7);
  windows.PrintInWindow(PrintModes::Centred, " Title ");
  EXPECT_EQ(Cells(7, 35, 43), "\xC4 Title \xC4");
  EXPECT_EQ(Current().cursorRow, 1);
}

TEST_F(NineColumnWindow, CentredInPlaceOnTheLastRowScrollsNothing) {
  Print(PrintModes::Line, "top", 1, 1);
  windows.SetWindowCursor(5, 4);
  // Line mode would scroll "top" away here. This call leaves the cursor where it was, so the last
  // row can be filled.
  windows.PrintCentredInPlace("abc");
  EXPECT_EQ(Line(5), "   abc   ");
  EXPECT_EQ(Line(1), "top      ");
  ExpectCursor(5, 4);
  windows.SetWindowCursor(4, 1);
  windows.PrintCentredInPlace("0123456789AB");
  EXPECT_EQ(Line(4), "012345678");
  EXPECT_EQ(Cells(8, 20, 20), "\xB3");
}

TEST_F(WindowTest, WritingTheBottomFrameLineOnRow25NeverScrollsTheScreen) {
  windows.OpenWindow(Layout(1, 20, 2, 24, 79));
  const std::string row2 = Row(2);
  // The interior has five rows, so row 6 is the bottom frame line. Row 2 lies outside the window
  // and would change only if the whole screen moved.
  windows.SetWindowCursor(6, 1);
  windows.PrintInWindow(PrintModes::LineStay, std::string(78, '='));
  EXPECT_EQ(Row(25), "\xC0" + std::string(78, '=') + "\xD9");
  EXPECT_EQ(Row(2), row2);
}

TEST_F(WindowTest, ReopeningResetsCursorAndColours) {
  windows.OpenWindow(Layout(1, 5, 11, 9, 19));
  windows.SetWindowCursor(3, 4);
  windows.SetWindowColours(14, 1);
  windows.PrintInWindow(PrintModes::LineStay, "A");
  // Interior 3,4 is screen row 5 + 2 and column 11 + 3. Foreground 14 on background 1 is 0x1E.
  EXPECT_EQ(screen.At(7, 14).attribute, 0x1E);
  windows.OpenWindow(Layout(1, 5, 11, 9, 19));
  windows.PrintInWindow(PrintModes::LineStay, "B");
  EXPECT_EQ(screen.At(5, 11), (Cell{'B', 0x70}));
}

}  // namespace
}  // namespace vigilor
