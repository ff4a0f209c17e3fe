/*
 * Turns UTF-8 text into a console code page and, as a separate step, gives it CR LF line ends.
 * InCodePage widens the whole text to UTF-16, then AppendInCodePage converts it unit by unit, so
 * one character that cannot be written costs only itself.
 */
#include "host/windows/plain_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vigilor::windows {

namespace {

// One character in the code page, or "?" where the code page lacks
// it or would write it as a control byte.
void AppendInCodePage(std::wstring_view character, UINT codePage, std::string& text) {
  // Line ends leave before the control byte test below, which would turn them into "?".
  if (character == L"\r" || character == L"\n") {
    text += static_cast<char>(character[0]);
    return;
  }
  constexpr int Room = 8;
  std::array<char, Room> bytes{};
  const int length =
      WideCharToMultiByte(codePage, 0, character.data(), static_cast<int>(character.size()),
                          bytes.data(), Room, nullptr, nullptr);
  const auto control = [](char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
  };
  // A length of 0 means the conversion failed or needed more than Room bytes.
  if (length <= 0 || std::any_of(bytes.begin(), bytes.begin() + length, control)) {
    text += '?';
    return;
  }
  text.append(bytes.data(), static_cast<std::size_t>(length));
}

}  // namespace

UINT PlainTextCodePage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetOEMCP();
}

std::string InCodePage(const std::string& utf8, UINT codePage) {
  // Empty text must leave here: MultiByteToWideChar treats a length of 0 as an error.
  if (codePage == CP_UTF8 || utf8.empty()) return utf8;
  const int utf8Length = static_cast<int>(utf8.size());
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8Length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(wideLength, 0)), L'\0');
  if (wideLength <= 0 ||
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8Length, wide.data(), wideLength) == 0 ||
      !IsValidCodePage(codePage)) {
    return utf8;
  }
  std::string text;
  text.reserve(wide.size());
  // The screen's glyphs are all in the Basic Multilingual Plane: one unit each.
  for (std::size_t at = 0; at < wide.size(); ++at) {
    AppendInCodePage(std::wstring_view(wide).substr(at, 1), codePage, text);
  }
  return text;
}

std::string WithCarriageReturns(const std::string& text) {
  std::string out;
  // Room for one line end in 16 characters is only a guess; the string still grows when there are
  // more.
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    // Expects bare LF line ends, since a CR is added before each LF without a look at what
    // precedes it: "a\nb" grows from 3 bytes to 4.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace vigilor::windows
