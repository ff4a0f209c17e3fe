#include "terminal/quoted_name.h"

#include <array>
#include <cstdint>
#include <optional>

#include "terminal/cp437.h"

namespace vigilor {

namespace {

constexpr std::uint8_t Delete = 0x7F;

// A piece of a name: its bytes, and what they show as where they are not escaped.
struct Piece {
  std::string_view bytes;
  std::string_view shown;
  bool escaped = false;
};

// The length of the UTF-8 sequence at the start of text when it is a well-formed one of a
// character that is no C1 control; none otherwise.
std::optional<std::size_t> PrintableUtf8Length(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0u) != 0x80u) return std::nullopt;
    codePoint = (codePoint << 6) | (byte(at) & 0x3Fu);
  }
  constexpr std::array<char32_t, 5> Shortest = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = codePoint < Shortest[length];
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  const bool c1Control = codePoint >= 0x80 && codePoint <= 0x9F;
  if (overlong || surrogate || codePoint > 0x10FFFF || c1Control) return std::nullopt;
  return length;
}

// The piece at the start of name.
Piece NextPiece(std::string_view name, NameSource source, TextCoding coding) {
  const auto lead = static_cast<std::uint8_t>(name[0]);
  const std::string_view first = name.substr(0, 1);
  if (lead < 0x20 || lead == Delete) return {first, {}, true};
  if (lead < 0x80 || coding == TextCoding::Cp437) return {first, first};
  if (source == NameSource::DosFile) return {first, Cp437Glyph(lead)};
  if (const std::optional<std::size_t> length = PrintableUtf8Length(name)) {
    return {name.substr(0, *length), name.substr(0, *length)};
  }
  return {first, {}, true};
}

// One escaped byte as the shell's $'...' writes it.
std::string Escape(std::uint8_t byte) {
  switch (byte) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    case 0x1B:
      return "\\e";
    default:
      break;
  }
  constexpr std::string_view Digits = "0123456789ABCDEF";
  return {'\\', 'x', Digits[byte >> 4], Digits[byte & 0x0Fu]};
}

}  // namespace

std::string QuotedName(std::string_view name, NameSource source, TextCoding coding) {
  std::string plain;
  std::string quoted = "$'";
  // A name that starts as a quoted one would be read as one: it is quoted too.
  bool escapes = name.starts_with("$'");
  for (std::string_view rest = name; !rest.empty();) {
    const Piece piece = NextPiece(rest, source, coding);
    rest.remove_prefix(piece.bytes.size());
    if (piece.escaped) {
      escapes = true;
      for (const char byte : piece.bytes) quoted += Escape(static_cast<std::uint8_t>(byte));
      continue;
    }
    plain += piece.shown;
    if (piece.shown == "\\" || piece.shown == "'") quoted += '\\';
    quoted += piece.shown;
  }
  if (!escapes) return plain;
  quoted += '\'';
  return quoted;
}

}  // namespace vigilor
