/*
 * Converts between code page 437 bytes and Unicode by means of one table of code points, indexed
 * by byte. Two more tables are built from it at compile time: the UTF-8 text of each glyph, and a
 * list sorted by code point for the way back. From byte to character is a plain index, from
 * character to byte a binary search. The two string functions let values below 128 bypass the
 * tables, so a control byte stays a control there, while the single-glyph functions give its
 * picture.
 */
#include "terminal/cp437.h"

#include <algorithm>
#include <array>

namespace vigilor {
namespace {

// clang-format off
constexpr auto CodePoints = std::to_array<char32_t>({
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►',    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',    U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',    U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',    U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',    U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',    U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',    U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç',    U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É',    U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á',    U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░',    U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└',    U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨',    U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α',    U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',    U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
});
// clang-format on
// One code point for each of the 256 byte values.
static_assert(CodePoints.size() == 256);

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
};

// Three bytes are enough because the table holds nothing above U+FFFF; a larger code point would
// need a four-byte form. U+2588 becomes E2 96 88: the top 4 bits, then 6, then 6.
constexpr Utf8Glyph EncodeUtf8(char32_t codePoint) {
  Utf8Glyph glyph;
  const auto put = [&glyph](unsigned value) {
    glyph.bytes[glyph.length++] = static_cast<char>(value);
  };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return glyph;
}

constexpr std::array<Utf8Glyph, CodePoints.size()> MakeGlyphs() {
  std::array<Utf8Glyph, CodePoints.size()> glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte)
    glyphs[byte] = EncodeUtf8(CodePoints[byte]);
  return glyphs;
}

constexpr auto Glyphs = MakeGlyphs();

}  // namespace

char32_t Cp437CodePoint(std::uint8_t byte) {
  return CodePoints[byte];
}

// The view points into the static Glyphs table, so it stays valid after the call and nothing is
// allocated for each cell drawn.
std::string_view Cp437Glyph(std::uint8_t byte) {
  return {Glyphs[byte].bytes.data(), Glyphs[byte].length};
}

namespace {

struct ByteOfCodePoint {
  char32_t codePoint;
  std::uint8_t byte;
};

// The table turned round and sorted by code point, for a binary search of every character that
// arrives; a code point of two bytes gives the lower one. Byte 0 is left out: it shares the
// blank with byte 32.
constexpr auto ByCodePoint = [] {
  std::array<ByteOfCodePoint, CodePoints.size() - 1> bytes{};
  for (std::size_t byte = 1; byte < CodePoints.size(); ++byte) {
    bytes[byte - 1] = {CodePoints[byte], static_cast<std::uint8_t>(byte)};
  }
  // std::sort may reorder equal elements, so the byte settles ties and the lower one comes first,
  // where lower_bound lands.
  std::sort(bytes.begin(), bytes.end(), [](const ByteOfCodePoint& a, const ByteOfCodePoint& b) {
    return a.codePoint != b.codePoint ? a.codePoint < b.codePoint : a.byte < b.byte;
  });
  return bytes;
}();

}  // namespace

std::optional<std::uint8_t> Cp437ByteFor(char32_t codePoint) {
  const auto* found = std::lower_bound(
      ByCodePoint.begin(), ByCodePoint.end(), codePoint,
      [](const ByteOfCodePoint& entry, char32_t wanted) { return entry.codePoint < wanted; });
  // lower_bound stops at the first entry not below the wanted one, so a missing code point yields
  // either the end or a larger neighbour.
  if (found == ByCodePoint.end() || found->codePoint != codePoint) return std::nullopt;
  return found->byte;
}

std::string Cp437FromUtf16(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    char32_t codePoint = text[index];
    // The bounds test comes before the look at the next unit. A surrogate without its partner
    // falls through to the table search, finds nothing and also becomes "?".
    if (codePoint >= 0xD800 && codePoint < 0xDC00 && index + 1 < text.size() &&
        text[index + 1] >= 0xDC00 && text[index + 1] < 0xE000) {
      // A surrogate pair: no such character is in the table, so it becomes one "?".
      ++index;
      bytes += '?';
      continue;
    }
    // Controls must skip the search: a newline, U+000A, is not in the table, whose entry 10 is a
    // picture, and would turn into "?".
    if (codePoint < 0x80) {
      bytes += static_cast<char>(codePoint);
    } else {
      bytes += static_cast<char>(Cp437ByteFor(codePoint).value_or('?'));
    }
  }
  return bytes;
}

std::u16string Utf16FromCp437(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, byte 0x82 (é) would be negative: it would pass the ASCII test below
    // and never reach the table.
    const auto byte = static_cast<std::uint8_t>(c);
    wide += byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(CodePoints[byte]);
  }
  return wide;
}

}  // namespace vigilor
