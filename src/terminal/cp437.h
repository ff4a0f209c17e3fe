// Code page 437: the 256 glyphs of the PC's text screen, as Unicode for the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vigilor {

// The glyph of a screen byte: byte 0 is a blank, control bytes are their CP437 pictures.
char32_t Cp437CodePoint(std::uint8_t byte);
// The same glyph as UTF-8 text (1 to 3 bytes), never a control character.
std::string_view Cp437Glyph(std::uint8_t byte);
// The byte 1-255 that shows the code point, if there is one.
std::optional<std::uint8_t> Cp437ByteFor(char32_t codePoint);

// Text in UTF-16 (the Windows API's) to code page 437: ASCII as it is, other characters
// through the glyph table, those without a byte as "?".
std::string Cp437FromUtf16(std::u16string_view text);
// Code page 437 bytes as UTF-16: ASCII as it is (control bytes included), the rest as glyphs.
std::u16string Utf16FromCp437(std::string_view text);

}  // namespace vigilor
