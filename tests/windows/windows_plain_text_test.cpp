// The final screen's plain text in a code page: glyphs as the code page writes them, and never
// a control byte that the code page would make of a glyph.
#include "host/windows/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vigilor {
namespace {

TEST(WindowsPlainTextTest, GlyphsOfControlBytesAreNoControlBytesInTheCodePage) {
  // Code page 437 writes "←" (the glyph of ESC) as 0x1B and "•" (BEL's) as 0x07, and so would
  // turn the glyphs of a name on the screen back into an escape sequence and a bell.
  EXPECT_EQ(windows::InCodePage("  /x/\u2190[5m\u2022 not found!\r\n", 437),
            "  /x/?[5m? not found!\r\n");
  EXPECT_EQ(windows::InCodePage("\u263a\u2302\u25b2", 437), "???");
  // The glyphs that are printable bytes stay themselves.
  EXPECT_EQ(windows::InCodePage("caf\u00e9 \u2502\u2550\u00a0\r\n", 437),
            "caf\x82 \xb3\xcd\xff\r\n");
  // A character that the code page lacks.
  EXPECT_EQ(windows::InCodePage("\u20acx", 437), "?x");
  EXPECT_EQ(windows::InCodePage("\u2190x", CP_UTF8), "\u2190x");
}

}  // namespace
}  // namespace vigilor
