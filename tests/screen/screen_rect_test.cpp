/*
 * Checks the routines that save, restore, recolour, frame and scroll rectangles of the text
 * screen. Most tests first fill the screen with a known pattern, run one routine and compare
 * cells, so both missing and stray writes show. Rows and columns count from 1, and rectangles
 * include their last row and column. Requests outside the limits mostly change nothing, but
 * FillAttribute clips to the screen instead.
 */
#include "screen/screen_rect.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/keyboard.h"
#include "support/fake_host.h"
#include "support/screen_text.h"

namespace vigilor {
namespace {

using testing::CellsText;
using testing::RowAttributes;
using testing::RowText;

class ScreenRectTest : public ::testing::Test {
 protected:
  // Every cell distinct enough to show a misplaced copy: a letter by position, the row as
  // attribute.
  void FillPattern() {
    for (int row = 1; row <= ScreenRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        // Each row shifts the letters by 7, so cell (5, 10) gives 45 % 26 = 19, a T, and (6, 10)
        // below it gives 0, an A. No cell is a space, which lets tests tell blanked cells from
        // untouched ones.
        screen.At(row, column) = {static_cast<std::uint8_t>('A' + (row * 7 + column) % 26),
                                  static_cast<std::uint8_t>(row)};
      }
    }
  }

  testing::FakeHost host;
  Keyboard keyboard{host};
  Mouse mouse{keyboard};
  ScreenBuffer screen;
  // The console draws into the same buffer that the tests inspect directly.
  Console console{screen};
};

TEST_F(ScreenRectTest, SavedImageHoldsSizesThenCellsRowByRow) {
  FillPattern();
  SavedImage image;
  SaveScreenRect(screen, 5, 10, 7, 14, image);
  ASSERT_EQ(image.size(), 34u);
  // The two leading bytes are the width and height less one: 14 - 10 = 4 and 7 - 5 = 2.
  EXPECT_EQ(image[0], 4);
  EXPECT_EQ(image[1], 2);
  EXPECT_EQ(static_cast<std::uint8_t>(image[2]), screen.At(5, 10).character);
  EXPECT_EQ(image[3], 5);
  // A cell takes two bytes, character then attribute, so the second row of five cells starts at
  // byte 12.
  EXPECT_EQ(static_cast<std::uint8_t>(image[2 + 5 * 2]), screen.At(6, 10).character);
  // Cell 14 is the last of the fifteen; its attribute is at byte 31 and carries its row number, 7.
  EXPECT_EQ(image[2 + 14 * 2 + 1], 7);
}

TEST_F(ScreenRectTest, SaveOffTheScreenLeavesTheImageAlone) {
  // Each case breaks one limit only: bottom, right, top, then left.
  const struct {
    int top, left, bottom, right;
  } cases[] = {{5, 10, 26, 14}, {5, 10, 7, 81}, {0, 10, 7, 14}, {5, 0, 7, 14}};
  for (const auto& c : cases) {
    SavedImage image = "kept";
    SaveScreenRect(screen, c.top, c.left, c.bottom, c.right, image);
    EXPECT_EQ(image, "kept") << c.top << "," << c.left << "-" << c.bottom << "," << c.right;
  }
}

TEST_F(ScreenRectTest, RestoreBringsBackEveryCellWithoutMovingTheCursor) {
  FillPattern();
  const ScreenBuffer before = screen;
  SavedImage image;
  SaveScreenRect(screen, 24, 70, 25, 80, image);
  // Moved after the save, so a restore that put back an earlier cursor position would show.
  console.MoveCursor(3, 3);
  for (int row = 24; row <= 25; ++row) {
    for (int column = 70; column <= 80; ++column) screen.At(row, column) = {'#', 0x1F};
  }
  RestoreScreenRect(screen, 24, 70, image);
  // Comparing the whole screen also catches writes outside the rectangle.
  EXPECT_EQ(screen.cells, before.cells);
  EXPECT_EQ(screen.cursorRow, 3);
  EXPECT_EQ(screen.cursorColumn, 3);
}

TEST_F(ScreenRectTest, RestoreWritesAtTheNamedCornerAndIgnoresOffScreenCorners) {
  FillPattern();
  SavedImage image;
  SaveScreenRect(screen, 2, 1, 2, 3, image);
  const std::string saved = CellsText(screen, 2, 1, 3);
  // Only a corner is passed; the extent, one row of three cells, comes from the image itself.
  RestoreScreenRect(screen, 10, 20, image);
  EXPECT_EQ(CellsText(screen, 10, 20, 22), saved);

  const ScreenBuffer before = screen;
  RestoreScreenRect(screen, 0, 5, image);
  RestoreScreenRect(screen, 5, 81, image);
  // An empty image has no size bytes to read and must write nothing.
  RestoreScreenRect(screen, 5, 5, SavedImage{});
  EXPECT_EQ(screen.cells, before.cells);
}

TEST_F(ScreenRectTest, FillAttributeChangesOnlyTheAttributes) {
  FillPattern();
  const std::string text = RowText(screen, 4);
  FillAttribute(screen, 4, 3, 5, 4, 0x08);
  EXPECT_EQ(RowText(screen, 4), text);
  // Two hex digits a cell: columns 1 and 2 keep the row's 04, columns 3 and 4 take 08.
  EXPECT_EQ(RowAttributes(screen, 4).substr(0, 8), "04040808");
  EXPECT_EQ(RowAttributes(screen, 5).substr(4, 6), "080805");
  EXPECT_EQ(screen.At(6, 3).attribute, 6);
  // Across the screen's edges only the cells on it change.
  FillAttribute(screen, ScreenRows, ScreenColumns - 1, ScreenRows + 2, ScreenColumns + 3, 0x70);
  // This rectangle ends at row 0, wholly above the screen, so row 1 must keep its attributes.
  FillAttribute(screen, -2, 0, 0, 5, 0x70);
  constexpr auto lastFour = static_cast<std::size_t>(ScreenColumns - 4) * 2;  // two digits a cell
  // Row 25 is 0x19 in the pattern; only columns 79 and 80 of the rectangle lie on the screen.
  EXPECT_EQ(RowAttributes(screen, ScreenRows).substr(lastFour), "19197070");
  EXPECT_EQ(RowAttributes(screen, 1).substr(0, 4), "0101");
}

TEST_F(ScreenRectTest, DrawBoxFramesAndOptionallyFillsTheInterior) {
  FillPattern();
  mouse.ResetMouse();
  mouse.ShowMousePointer();
  DrawBox(console, mouse, 3, 5, 5, 7, 14, 1, "", false);
  EXPECT_EQ(CellsText(screen, 3, 5, 7), "\xDA\xC4\xBF");
  EXPECT_EQ(CellsText(screen, 4, 5, 7).front(), '\xB3');
  EXPECT_EQ(CellsText(screen, 4, 5, 7).back(), '\xB3');
  // Without the fill flag the interior keeps its letter and its attribute, the row number 4.
  EXPECT_NE(screen.At(4, 6).character, ' ');
  EXPECT_EQ(screen.At(4, 6).attribute, 4);
  EXPECT_EQ(CellsText(screen, 5, 5, 7), "\xC0\xC4\xD9");
  // Foreground 14 on background 1 gives 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(screen.At(3, 5).attribute, 0x1E);
  // The cursor ends on the first cell inside the frame, and a pointer that was visible is visible
  // again.
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 6);
  EXPECT_TRUE(mouse.PointerVisible());

  // Nine characters replace the standard frame and are laid out in reading order: top edge, middle
  // with the fill character, bottom edge.
  DrawBox(console, mouse, 3, 5, 5, 7, 14, 1, "123456789", true);
  EXPECT_EQ(CellsText(screen, 3, 5, 7), "123");
  EXPECT_EQ(CellsText(screen, 4, 5, 7), "456");
  EXPECT_EQ(CellsText(screen, 5, 5, 7), "789");
  EXPECT_EQ(screen.At(4, 6).attribute, 0x1E);

  // Eight characters are not a full set, so the single-line frame and a blank fill are used.
  DrawBox(console, mouse, 3, 5, 5, 7, 14, 1, "12345678", true);
  EXPECT_EQ(CellsText(screen, 4, 5, 7), "\xB3 \xB3");
}

TEST_F(ScreenRectTest, DrawBoxIgnoresBoxesOffLimitsOrTooSmall) {
  FillPattern();
  const ScreenBuffer before = screen;
  // The first case fails because row 1 is off limits to boxes, the next three because they leave
  // the screen. The last two are only two rows high or two columns wide, too small to have an
  // interior.
  const struct {
    int top, left, bottom, right;
  } cases[] = {{1, 5, 4, 10}, {3, 0, 6, 10}, {3, 5, 26, 10},
               {3, 5, 6, 81}, {3, 5, 4, 10}, {3, 5, 6, 6}};
  for (const auto& c : cases)
    DrawBox(console, mouse, c.top, c.left, c.bottom, c.right, 7, 0, "", true);
  EXPECT_EQ(screen.cells, before.cells);
}

TEST_F(ScreenRectTest, DrawBoxInTheBottomRightCornerDoesNotScroll) {
  FillPattern();
  // Row 22 lies just above the box. Had writing the last cell of row 25 scrolled the screen, row
  // 23 would have moved up into it.
  const std::string row22 = RowText(screen, 22);
  DrawBox(console, mouse, 23, 70, 25, 80, 7, 0, "", true);
  EXPECT_EQ(RowText(screen, 22), row22);
  EXPECT_EQ(CellsText(screen, 25, 70, 80), testing::FrameLine('\xC0', 9, '\xC4', '\xD9'));
  EXPECT_EQ(CellsText(screen, 23, 70, 80), testing::FrameLine('\xDA', 9, '\xC4', '\xBF'));
}

TEST_F(ScreenRectTest, ScrollRectMovesRowsUpAndBlanksInTheBackgroundColour) {
  FillPattern();
  const std::string row3 = CellsText(screen, 3, 5, 10);
  const std::string row4 = CellsText(screen, 4, 5, 10);
  const std::string outside = RowText(screen, 5);
  ScrollRect(screen, 4, 10, 2, 5, 1, 9);  // corners reversed on purpose
  EXPECT_EQ(CellsText(screen, 2, 5, 10), row3);
  EXPECT_EQ(CellsText(screen, 3, 5, 10), row4);
  EXPECT_EQ(CellsText(screen, 4, 5, 10), "      ");
  // Colour 9 blanks as background 1: the brightness bit is dropped, leaving 0x10. Columns 5 to 10
  // are digits 8 to 19 of the string.
  EXPECT_EQ(RowAttributes(screen, 4).substr(8, 12), "101010101010");
  // Columns 4 and 11 border the rectangle and must keep their letters.
  EXPECT_NE(screen.At(4, 4).character, ' ');
  EXPECT_NE(screen.At(4, 11).character, ' ');
  EXPECT_EQ(RowText(screen, 5), outside);
}

TEST_F(ScreenRectTest, ScrollRectWithZeroOrManyLinesBlanksAllAndRow1IsNeverTouched) {
  // Zero means clear everything, 3 is exactly the height of rows 2 to 4, and 7 is more than there
  // is to scroll.
  for (const int lines : {0, 3, 7}) {
    FillPattern();
    ScrollRect(screen, 2, 1, 4, 80, lines, 3);
    for (int row = 2; row <= 4; ++row) {
      EXPECT_EQ(RowText(screen, row), std::string(80, ' ')) << lines;
      EXPECT_EQ(screen.At(row, 40).attribute, 0x30);
    }
  }
  FillPattern();
  const ScreenBuffer before = screen;
  // A rectangle that takes in row 1, or row 26 below, is refused whole rather than clipped.
  ScrollRect(screen, 1, 1, 4, 80, 1, 3);
  ScrollRect(screen, 2, 1, 26, 80, 1, 3);
  EXPECT_EQ(screen.cells, before.cells);
}

TEST_F(ScreenRectTest, ScrollRectWithANegativeCountScrollsDown) {
  FillPattern();
  const std::string row2 = RowText(screen, 2);
  // With -1, row 2 moves down to row 3 and the blank row opens at the top.
  ScrollRect(screen, 2, 1, 4, 80, -1, 0);
  EXPECT_EQ(RowText(screen, 2), std::string(80, ' '));
  EXPECT_EQ(RowText(screen, 3), row2);
}

}  // namespace
}  // namespace vigilor
