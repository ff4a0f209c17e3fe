/*
 * Opens, stacks and closes windows over the fixture's pattern and compares what is on the screen
 * with what was there before. Layout takes the interior; the frame lies one cell outside it and
 * the shadow beyond the frame, to the right and below. Since a copied screen holds characters and
 * attributes, equal cells after a close prove that frame, interior and shadow were all put back.
 * Next to the screen, the tests follow the handle of the current window, the depth of the stack
 * and the window records.
 */
#include "window/window_table.h"

#include <gtest/gtest.h>

#include <string>

#include "window/window_fixture.h"

namespace vigilor {
namespace {

using testing::Layout;
using testing::WindowTest;

// A horizontal frame line over the interior columns 10 to 70 of the example window.
const std::string Line61(61, '\xC4');

// Rows and columns of cells whose attribute is the shadow's dark grey.
std::string ShadowMap(const ScreenBuffer& screen, int row, int first, int last) {
  std::string map;
  for (int column = first; column <= last; ++column) {
    // The pattern has attribute 0x02 and a default frame 0x74, so neither can be mistaken for
    // shadow.
    map += screen.At(row, column).attribute == 0x08 ? 'S' : '.';
  }
  return map;
}

TEST_F(WindowTest, ExampleWindowHasItsFrameAndShadowInPlace) {
  const ScreenBuffer before = screen;
  windows.OpenWindow(Layout(1, 8, 10, 19, 70));

  EXPECT_EQ(Cells(7, 9, 71), "\xDA" + Line61 + "\xBF");
  for (int row = 8; row <= 19; ++row) {
    EXPECT_EQ(Cells(row, 9, 71), testing::FrameLine('\xB3', 61, ' ', '\xB3')) << row;
  }
  EXPECT_EQ(Cells(20, 9, 71), "\xC0" + Line61 + "\xD9");
  // Row 8 is an interior row, so this covers two frame cells and 61 blanks. A new interior carries
  // the frame's colours until text is printed.
  EXPECT_EQ(Attributes(8, 9, 71), [] {
    std::string frame;
    for (int cell = 0; cell < 63; ++cell) frame += "74";
    return frame;
  }());

  // Right strip rows 8-20, columns 72-73; bottom strip row 21, columns 11-73.
  EXPECT_EQ(ShadowMap(screen, 7, 70, 75), "......");
  for (int row = 8; row <= 20; ++row) EXPECT_EQ(ShadowMap(screen, row, 71, 74), ".SS.") << row;
  EXPECT_EQ(ShadowMap(screen, 21, 9, 75), ".." + std::string(63, 'S') + "..");
  EXPECT_EQ(ShadowMap(screen, 22, 1, 80), std::string(80, '.'));
  // The shadow changes attributes only: the characters of the pattern still show through.
  EXPECT_EQ(Cells(21, 11, 73), testing::CellsText(before, 21, 11, 73));
  EXPECT_EQ(Cells(8, 72, 73), testing::CellsText(before, 8, 72, 73));

  const WindowRecord& record = Current();
  EXPECT_EQ(windows.CurrentWindow(), 1);
  EXPECT_EQ(windows.Depth(), 1);
  // 8 stands for a single frame without move, close or resize marks, and the minus sign for a
  // modal window.
  EXPECT_EQ(record.style, -8);
  EXPECT_EQ(record.cursorRow, 1);
  EXPECT_EQ(record.cursorColumn, 1);
  EXPECT_EQ(windows.WindowWidth(1), 61);
  EXPECT_EQ(windows.WindowHeight(1), 12);
  // A handle that was never opened has width 0.
  EXPECT_EQ(windows.WindowWidth(2), 0);
}

TEST_F(WindowTest, TitleIsCentredOnTheTopFrameLineInTheTitleColour) {
  windows.OpenWindow(Layout(1, 5, 12, 10, 68, "ABCDEFGH"));
  // With a blank on each side the title has ten characters. Half of that before the middle column
  // 40 gives columns 35 to 44, and the frame line goes on at both ends.
  EXPECT_EQ(Cells(4, 34, 45), "\xC4 ABCDEFGH \xC4");
  EXPECT_EQ(Attributes(4, 35, 44), "7F7F7F7F7F7F7F7F7F7F");
  EXPECT_EQ(Attributes(4, 34, 34), "74");
}

TEST_F(WindowTest, TitlePlacementByLengthAndWidth) {
  // At most 15 characters of a title are used, and a blank is put on each side. The fourth case
  // thus writes 17 characters in a width of 30: of the 13 cells to spare six go to the left, so it
  // starts at column 17. "AB" in three cells loses its closing blank.
  const struct {
    std::string title;
    int right;  // interior from column 11
    int column;
    std::string written;
  } cases[] = {
      {"ABCDEFGHIJKLMNO", 27, 11, " ABCDEFGHIJKLMNO "},  // width 17: from the left, cut
      {"ABCDEFGHIJKLMNO", 26, 11, " ABCDEFGHIJKLMNO"},   // width 16: cut to the width
      {"ABCDEFGHIJKLMNO", 28, 11, " ABCDEFGHIJKLMNO "},  // width 18: centred
      {"ABCDEFGHIJKLMNOPQR", 40, 17, " ABCDEFGHIJKLMNO "},
      {"  AB  ", 30, 18, "   AB "},  // leading blanks stay, trailing ones go
      {"AB", 13, 11, " AB"},
  };
  for (const auto& c : cases) {
    windows.OpenWindow(Layout(1, 5, 11, 8, c.right, c.title));
    const auto last = c.column + static_cast<int>(c.written.size()) - 1;
    EXPECT_EQ(Cells(4, c.column, last), c.written) << c.title << " to " << c.right;
    EXPECT_EQ(screen.At(4, c.column).attribute, 0x7F) << c.title << " to " << c.right;
    // The cell before must keep another colour, or a title starting too early would pass
    // unnoticed.
    EXPECT_NE(screen.At(4, c.column - 1).attribute, 0x7F) << c.title << " to " << c.right;
    windows.CloseWindow(1);
  }
}

TEST_F(WindowTest, BlankTitleLeavesTheTopLineAlone) {
  // Nothing is left after trimming, so not even the two surrounding blanks may break the line.
  windows.OpenWindow(Layout(1, 5, 11, 8, 30, "     "));
  EXPECT_EQ(Cells(4, 10, 31), testing::FrameLine('\xDA', 20, '\xC4', '\xBF'));
}

TEST_F(WindowTest, StyleNumberFromTheFlagsPicksTheFrame) {
  // Movable counts 1, closable 2 and resizable 4; border 1 adds 8 and border 2 adds 16, so all
  // three with a double frame give 23. A sum of 0 becomes 99, a border of 3 adds nothing, and a
  // nonzero modal flag makes the number negative.
  const struct {
    int movable, closable, resizable, modal, border;
    int style;
    std::string top, bottom;  // first three characters of the frame's top and bottom lines
    char bottomRight;
  } cases[] = {
      {0, 0, 0, -1, 1, -8, "\xDA\xC4\xC4", "\xC0\xC4\xC4", '\xD9'},
      {0, 0, 0, 0, 2, 16, "\xC9\xCD\xCD", "\xC8\xCD\xCD", '\xBC'},
      {1, 1, 1, 0, 2, 23, "\xDF\xB0\xB0", "\xC8\xCD\xCD", '+'},
      {1, 0, 1, 0, 1, 13, "\xDA\xB0\xB0", "\xC0\xC4\xC4", '+'},
      {0, 1, 0, 0, 0, 2, "\xDF  ", "   ", ' '},
      {0, 0, 0, 0, 0, 99, "   ", "   ", ' '},
      {0, 0, 0, 5, 0, -99, "   ", "   ", ' '},
      {0, 0, 0, 0, 3, 99, "   ", "   ", ' '},
  };
  for (const auto& c : cases) {
    WindowLayout layout = Layout(3, 5, 11, 8, 30);
    layout.movable = c.movable;
    layout.closable = c.closable;
    layout.resizable = c.resizable;
    layout.modal = c.modal;
    layout.border = c.border;
    windows.OpenWindow(layout);
    EXPECT_EQ(Current().style, c.style);
    EXPECT_EQ(Cells(4, 10, 12), c.top) << c.style;
    EXPECT_EQ(Cells(9, 10, 12), c.bottom) << c.style;
    // Interior bottom 8 and right 30 put the corner at 9,31. It shows a plus sign in the resizable
    // cases.
    EXPECT_EQ(screen.At(9, 31).character, static_cast<std::uint8_t>(c.bottomRight)) << c.style;
  }
}

TEST(BorderString, TableRowsAndUnknownStyles) {
  // Three characters each for the top line, an interior row, the bottom line and a separator row,
  // in that order, and then "ST". The sign of a style makes no difference.
  EXPECT_EQ(BorderString(8), "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9\xC3\xC4\xB4ST");
  EXPECT_EQ(BorderString(-8), BorderString(8));
  EXPECT_EQ(BorderString(16), "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC\xCC\xCD\xB9ST");
  EXPECT_EQ(BorderString(7), "\xDF\xB0      +   ST");
  EXPECT_EQ(BorderString(22), "\xDF\xCD\xBB\xBA \xBA\xC8\xCD+\xCC\xCD\xB9ST");
  EXPECT_EQ(BorderString(99), "            ST");
  // Numbers outside the table, zero included, fall back to the borderless style 99 instead of
  // failing.
  for (const int unknown : {0, 24, 31, 98, -100})
    EXPECT_EQ(BorderString(unknown), BorderString(99));
  for (int style = 1; style <= 23; ++style) EXPECT_EQ(BorderString(style).size(), 14u) << style;
}

TEST_F(WindowTest, ShadowShrinksAtTheScreenEdges) {
  const ScreenBuffer before = screen;
  // The right frame line is at column 79, which leaves one column of shadow. The bottom strip runs
  // from column 21 to 80, 60 cells.
  windows.OpenWindow(Layout(1, 10, 20, 15, 78));
  for (int row = 10; row <= 16; ++row) EXPECT_EQ(ShadowMap(screen, row, 79, 80), ".S") << row;
  EXPECT_EQ(ShadowMap(screen, 9, 80, 80), ".");
  EXPECT_EQ(ShadowMap(screen, 17, 1, 80), std::string(20, '.') + std::string(60, 'S'));
  windows.CloseWindow(1);
  EXPECT_EQ(screen.cells, before.cells);

  // Now the frame itself takes column 80 and the right strip disappears, but the strip below
  // stays.
  windows.OpenWindow(Layout(1, 10, 20, 15, 79));
  for (int row = 10; row <= 16; ++row) EXPECT_EQ(ShadowMap(screen, row, 80, 80), ".") << row;
  EXPECT_EQ(ShadowMap(screen, 17, 1, 80), std::string(20, '.') + std::string(60, 'S'));
  windows.CloseWindow(1);
  EXPECT_EQ(screen.cells, before.cells);

  // The frame ends on row 25, so there is no bottom strip and the right one stops at row 25.
  // Closing has to restore just the cells that a shortened shadow covered.
  windows.OpenWindow(Layout(1, 10, 20, 24, 60));
  for (int row = 10; row <= 25; ++row) EXPECT_EQ(ShadowMap(screen, row, 61, 63), ".SS") << row;
  EXPECT_EQ(ShadowMap(screen, 9, 62, 63), "..");
  EXPECT_EQ(ShadowMap(screen, 25, 1, 61), std::string(61, '.'));
  windows.CloseWindow(1);
  EXPECT_EQ(screen.cells, before.cells);
}

TEST_F(WindowTest, RectanglesTouchingRow1OrTheEdgesAreRejected) {
  const ScreenBuffer before = screen;
  // The frame needs a cell on every side and may not use row 1, so the interior must lie within
  // rows 3 to 24 and columns 2 to 79. The last rectangle has its corners reversed, and its top is
  // 2 once they are put in order.
  const struct {
    int top, left, bottom, right;
  } rejected[] = {{2, 10, 5, 20}, {5, 1, 8, 20}, {5, 10, 8, 80}, {5, 10, 25, 20}, {8, 20, 2, 10}};
  for (const auto& r : rejected) {
    windows.OpenWindow(Layout(1, r.top, r.left, r.bottom, r.right));
    // After InitWindows the current window is -1, and a rejected open leaves it so, with depth 0
    // and an unused record.
    EXPECT_EQ(windows.CurrentWindow(), -1) << r.top << "," << r.left;
  }
  EXPECT_EQ(screen.cells, before.cells);
  EXPECT_EQ(windows.Depth(), 0);
  EXPECT_EQ(windows.Record(1).handle, -1);

  // This is the largest interior allowed: its frame fills row 2, row 25 and both edge columns.
  windows.OpenWindow(Layout(1, 3, 2, 24, 79));
  EXPECT_EQ(Row(1), testing::RowText(before, 1));
  EXPECT_EQ(Row(2), testing::FrameLine('\xDA', 78, '\xC4', '\xBF'));
  EXPECT_EQ(Row(25), testing::FrameLine('\xC0', 78, '\xC4', '\xD9'));
}

TEST_F(WindowTest, ReversedCornersAreNormalised) {
  windows.OpenWindow(Layout(1, 19, 70, 8, 10));
  const WindowRecord& record = Current();
  EXPECT_EQ(record.top, 8);
  EXPECT_EQ(record.left, 10);
  EXPECT_EQ(record.bottom, 19);
  EXPECT_EQ(record.right, 70);
  EXPECT_EQ(Cells(7, 9, 71), "\xDA" + Line61 + "\xBF");
}

TEST_F(WindowTest, ReopeningAHandleReplacesTheOldWindow) {
  const ScreenBuffer before = screen;
  windows.OpenWindow(Layout(1, 5, 5, 10, 30));
  windows.OpenWindow(Layout(2, 14, 40, 18, 60));
  windows.SetWindowColours(1, 2);
  windows.SetWindowCursor(3, 4);
  // Window 1 lies beneath window 2 at this point. Its old place must return to the pattern, and
  // the new one goes on top, so the depth stays 2.
  windows.OpenWindow(Layout(1, 6, 45, 9, 70));

  EXPECT_EQ(windows.Depth(), 2);
  EXPECT_EQ(windows.CurrentWindow(), 1);
  EXPECT_EQ(Cells(5, 4, 31), testing::CellsText(before, 5, 4, 31));
  EXPECT_EQ(Cells(10, 4, 31), testing::CellsText(before, 10, 4, 31));
  EXPECT_EQ(Cells(5, 44, 71), testing::FrameLine('\xDA', 26, '\xC4', '\xBF'));
  EXPECT_EQ(Cells(13, 39, 61), testing::FrameLine('\xDA', 21, '\xC4', '\xBF'));
  // The cursor at 3,4 was set in window 2. The reopened window starts at 1,1.
  EXPECT_EQ(Current().cursorRow, 1);
  EXPECT_EQ(Current().cursorColumn, 1);
}

TEST_F(WindowTest, OnlyTheCurrentWindowHasAShadow) {
  windows.OpenWindow(Layout(1, 5, 5, 10, 30));
  const ScreenBuffer withOne = screen;
  windows.OpenWindow(Layout(2, 14, 40, 18, 60));
  // Window 1 had its shadow in columns 32 and 33 and on row 12, and loses it when window 2 opens.
  EXPECT_EQ(ShadowMap(screen, 7, 31, 34), "....");
  EXPECT_EQ(ShadowMap(screen, 12, 1, 80), std::string(80, '.'));
  EXPECT_EQ(ShadowMap(screen, 15, 61, 64), ".SS.");

  windows.CloseWindow(2);
  // Closing the top window must also bring back the shadow of the one that becomes current.
  EXPECT_EQ(screen.cells, withOne.cells);
  EXPECT_EQ(windows.CurrentWindow(), 1);
}

// Three overlapping windows, each with a line of text; returns after the given ones were
// opened, in that order.
void OpenStack(WindowToolkit& windows, std::initializer_list<int> handles) {
  // Each handle lies three rows lower and eight columns further right than the one before. With 8
  // rows and 36 columns the interiors overlap. The handle serves as text colour too, so a cell
  // restored from the wrong window shows.
  for (const int handle : handles) {
    windows.OpenWindow(
        Layout(handle, 3 + 3 * handle, 5 + 8 * handle, 10 + 3 * handle, 40 + 8 * handle, "Window"));
    windows.SetWindowColours(handle, 7);
    windows.PrintInWindow(PrintModes::Line, "text of window " + std::to_string(handle));
  }
}

TEST_F(WindowTest, ClosingALowerWindowLeavesTheOthersAsIfItHadNeverBeen) {
  const struct {
    int closed;
    std::initializer_list<int> remaining;
  } cases[] = {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}};
  for (const auto& c : cases) {
    // The case before left two windows open, so the screen and the table both start afresh.
    FillPattern(screen);
    windows.InitWindows();
    OpenStack(windows, {1, 2, 3});
    windows.CloseWindow(c.closed);

    // A second toolkit on a screen of its own opens only the remaining windows. Equal cells then
    // mean that the closed window left no trace in the others, their shadows or the pattern.
    ScreenBuffer expectedScreen;
    FillPattern(expectedScreen);
    Console expectedConsole(expectedScreen);
    WindowToolkit expected(expectedConsole, mouse);
    expected.InitWindows();
    OpenStack(expected, c.remaining);

    EXPECT_EQ(screen.cells, expectedScreen.cells) << "closing " << c.closed;
    EXPECT_EQ(windows.CurrentWindow(), expected.CurrentWindow()) << "closing " << c.closed;
    EXPECT_EQ(windows.Depth(), 2);
    EXPECT_EQ(Current().cursorRow, 2) << "the cursor survives re-stacking";
  }
}

TEST_F(WindowTest, ClosingAllRestoresTheScreenAndLeavesNoCurrentWindow) {
  const ScreenBuffer before = screen;
  // Handle 0 closes all windows. With none open the current window stays -1, whereas it becomes 0
  // once open windows have been closed this way.
  windows.CloseWindow(0);
  EXPECT_EQ(windows.CurrentWindow(), -1);

  OpenStack(windows, {1, 2, 3});
  windows.CloseWindow(2);
  windows.CloseWindow(2);  // a free slot: nothing happens
  EXPECT_EQ(windows.Depth(), 2);
  windows.CloseWindow(0);
  EXPECT_EQ(screen.cells, before.cells);
  EXPECT_EQ(windows.Depth(), 0);
  EXPECT_EQ(windows.CurrentWindow(), 0);
  EXPECT_EQ(windows.WindowWidth(1), 0);

  // With no current window, printing, separators and scrolling must leave the screen alone.
  windows.PrintInWindow(PrintModes::Line, "nowhere");
  windows.DrawWindowSeparator(1);
  windows.ScrollWindowUp(1);
  EXPECT_EQ(screen.cells, before.cells);
}

TEST_F(WindowTest, InitWindowsForgetsTheWindowsButNotTheScreen) {
  windows.OpenWindow(Layout(1, 5, 5, 10, 30));
  const ScreenBuffer drawn = screen;
  // Only the table is emptied; nothing is repainted. To get the covered cells back, windows must
  // be closed before this call.
  windows.InitWindows();
  EXPECT_EQ(screen.cells, drawn.cells);
  EXPECT_EQ(windows.CurrentWindow(), -1);
  EXPECT_EQ(windows.Depth(), 0);
  EXPECT_EQ(windows.Record(1).handle, -1);
  EXPECT_EQ(windows.Record(1).style, 0);
}

}  // namespace
}  // namespace vigilor
