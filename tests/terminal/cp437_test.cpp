#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace vigilor {
namespace {

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyph) {
  EXPECT_EQ(Cp437Glyph(0), " ");
  EXPECT_EQ(Cp437Glyph(1), "☺");
  EXPECT_EQ(Cp437Glyph(27), "←");
  EXPECT_EQ(Cp437Glyph(127), "⌂");
  EXPECT_EQ(Cp437Glyph(0xB3), "│");
  EXPECT_EQ(Cp437Glyph(0xFE), "■");
  for (int byte = 0; byte < 256; ++byte) {
    for (const char part : Cp437Glyph(static_cast<std::uint8_t>(byte))) {
      const auto value = static_cast<unsigned char>(part);
      EXPECT_TRUE(value >= 0x20 && value != 0x7F) << "byte " << byte;
    }
    // The reverse lookup finds each byte again, so no glyph is listed twice.
    if (byte > 0) {
      EXPECT_EQ(Cp437ByteFor(Cp437CodePoint(static_cast<std::uint8_t>(byte))), byte);
    }
  }
  EXPECT_FALSE(Cp437ByteFor(U'€').has_value());
}

// All 256 glyphs, row 0x00 to row 0xF0, written out; byte 0xFF is the no-break space.
TEST(Cp437Test, GlyphTableIsCodePage437) {
  const char* const rows[16] = {
      " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
      "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
      "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
  };
  for (int row = 0; row < 16; ++row) {
    std::string shown;
    for (int column = 0; column < 16; ++column) {
      shown += Cp437Glyph(static_cast<std::uint8_t>(row * 16 + column));
    }
    EXPECT_EQ(shown, rows[row]) << "row " << row * 16;
  }
}

// The Windows API's text: names and the environment go through code page 437 both ways.
TEST(Cp437Test, Utf16RoundTripsEveryByteAndMarksWhatHasNone) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(Cp437FromUtf16(Utf16FromCp437(all)), all);
  EXPECT_EQ(Utf16FromCp437("C:\\\x8E"), u"C:\\Ä");
  EXPECT_EQ(Cp437FromUtf16(u"PATH=C:\\Bin;\u20AC\U0001F600"), "PATH=C:\\Bin;??");
  // A high surrogate without its low half is one "?"; the character after it stays.
  EXPECT_EQ(Cp437FromUtf16(std::u16string{0xD800, u'A'}), "?A");
}

}  // namespace
}  // namespace vigilor
