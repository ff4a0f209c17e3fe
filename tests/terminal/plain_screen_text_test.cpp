/*
 * Writes bytes into a blank ScreenBuffer and compares the whole text that PlainScreenText makes of
 * it, line ends included.
 */
#include "terminal/plain_screen_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vigilor {
namespace {

void Put(ScreenBuffer& screen, int row, int column, std::string_view text) {
  for (const char character : text) {
    screen.At(row, column++).character = static_cast<std::uint8_t>(character);
  }
}

TEST(PlainScreenTextTest, BlankScreenGivesNoText) {
  ScreenBuffer screen;
  EXPECT_EQ(PlainScreenText(screen), "");
}

TEST(PlainScreenTextTest, KeepsInnerBlankRowsAndLeadingBlanksButNoTrailingOnes) {
  ScreenBuffer screen;
  Put(screen, 3, 3, "first  ");
  screen.At(3, 20).character = 0;  // a NUL shows as a blank too
  Put(screen, 5, 1, "second");
  EXPECT_EQ(PlainScreenText(screen), "  first\n\nsecond\n");
}

TEST(PlainScreenTextTest, BytesShowAsCp437GlyphsNeverControlCharacters) {
  ScreenBuffer screen;
  // The text fills columns 78 to 80 of the last row. Its 77 leading blanks stay, but the 24 blank
  // rows above it give no lines.
  Put(screen, 25, 78, "\x01\x1b\xc9");
  EXPECT_EQ(PlainScreenText(screen), std::string(77, ' ') + "☺←╔\n");
}

}  // namespace
}  // namespace vigilor
