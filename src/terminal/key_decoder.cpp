#include "terminal/key_decoder.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "terminal/cp437.h"

namespace vigilor {
namespace {

constexpr char Escape = '\x1b';
// A control sequence longer than this is garbage, not a key still arriving.
constexpr std::size_t LongestSequence = 32;

// Scan codes of the keys that terminals send as escape sequences, plain and with the one
// modifier the PC keyboard distinguishes for them.
enum class NamedKey {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  BackTab,
  Count,  // not a key: the number of keys
};

struct ScanCodes {
  NamedKey key;
  std::uint8_t plain, shift, control, alt;
};

// One row per named key, in the order of NamedKey.
constexpr auto NamedKeyScanCodes = std::to_array<ScanCodes>({
    {NamedKey::F1, 59, 84, 94, 104},      {NamedKey::F2, 60, 85, 95, 105},
    {NamedKey::F3, 61, 86, 96, 106},      {NamedKey::F4, 62, 87, 97, 107},
    {NamedKey::F5, 63, 88, 98, 108},      {NamedKey::F6, 64, 89, 99, 109},
    {NamedKey::F7, 65, 90, 100, 110},     {NamedKey::F8, 66, 91, 101, 111},
    {NamedKey::F9, 67, 92, 102, 112},     {NamedKey::F10, 68, 93, 103, 113},
    {NamedKey::F11, 133, 135, 137, 139},  {NamedKey::F12, 134, 136, 138, 140},
    {NamedKey::Home, 71, 71, 119, 151},   {NamedKey::Up, 72, 72, 141, 152},
    {NamedKey::PageUp, 73, 73, 132, 153}, {NamedKey::Left, 75, 75, 115, 155},
    {NamedKey::Right, 77, 77, 116, 157},  {NamedKey::End, 79, 79, 117, 159},
    {NamedKey::Down, 80, 80, 145, 160},   {NamedKey::PageDown, 81, 81, 118, 161},
    {NamedKey::Insert, 82, 82, 146, 162}, {NamedKey::Delete, 83, 83, 147, 163},
    {NamedKey::BackTab, 15, 15, 15, 15},
});

constexpr bool RowsInKeyOrder() {
  if (NamedKeyScanCodes.size() != static_cast<std::size_t>(NamedKey::Count)) return false;
  for (std::size_t index = 0; index < NamedKeyScanCodes.size(); ++index) {
    if (static_cast<std::size_t>(NamedKeyScanCodes[index].key) != index) return false;
  }
  return true;
}
static_assert(RowsInKeyOrder(), "NamedKeyScanCodes is indexed by NamedKey, a row for each");

// The keys that end in a letter (ESC [ A, ESC O P), by that letter.
struct FinalLetter {
  char final;
  NamedKey key;
};
constexpr auto FinalLetterKeys = std::to_array<FinalLetter>({
    {'A', NamedKey::Up},
    {'B', NamedKey::Down},
    {'C', NamedKey::Right},
    {'D', NamedKey::Left},
    {'H', NamedKey::Home},
    {'F', NamedKey::End},
    {'P', NamedKey::F1},
    {'Q', NamedKey::F2},
    {'R', NamedKey::F3},
    {'S', NamedKey::F4},
    {'Z', NamedKey::BackTab},
});

// The keys sent as ESC [ number ~, by that number (1 and 7, 4 and 8 are both in use).
struct TildeNumber {
  int number;
  NamedKey key;
};
constexpr auto TildeKeys = std::to_array<TildeNumber>({
    {1, NamedKey::Home},   {2, NamedKey::Insert},   {3, NamedKey::Delete}, {4, NamedKey::End},
    {5, NamedKey::PageUp}, {6, NamedKey::PageDown}, {7, NamedKey::Home},   {8, NamedKey::End},
    {11, NamedKey::F1},    {12, NamedKey::F2},      {13, NamedKey::F3},    {14, NamedKey::F4},
    {15, NamedKey::F5},    {17, NamedKey::F6},      {18, NamedKey::F7},    {19, NamedKey::F8},
    {20, NamedKey::F9},    {21, NamedKey::F10},     {23, NamedKey::F11},   {24, NamedKey::F12},
});

// The scan code of each letter's key, a to z: what Alt+letter sends on the PC.
constexpr auto LetterScanCodes =
    std::to_array<std::uint8_t>({30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44});
static_assert(LetterScanCodes.size() == 'z' - 'a' + 1);

std::string ExtendedKey(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

// xterm's modifier parameter is 1 + (shift 1, alt 2, control 4, meta 8).
std::string NamedKeyText(NamedKey key, int modifier) {
  const ScanCodes& codes = NamedKeyScanCodes[static_cast<std::size_t>(key)];
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if ((bits & 4) != 0) return ExtendedKey(codes.control);
  if ((bits & 10) != 0) return ExtendedKey(codes.alt);
  if ((bits & 1) != 0) return ExtendedKey(codes.shift);
  return ExtendedKey(codes.plain);
}

std::optional<std::string> AltLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return ExtendedKey(LetterScanCodes[letter - 'a']);
  if (letter >= 'A' && letter <= 'Z') return ExtendedKey(LetterScanCodes[letter - 'A']);
  return std::nullopt;
}

std::string OrdinaryKey(unsigned char byte) {
  if (byte == 0x7F) return std::string(1, '\b');
  // Ctrl+Space (NUL) is the PC's Ctrl+2: an extended key, since a lone NUL is no key text.
  if (byte == 0) return ExtendedKey(3);
  return std::string(1, static_cast<char>(byte));
}

// Overlong: the piece is the start of a sequence too long to be a key; the rest of it, up to
// and with its final byte, is skipped as it arrives.
enum class Match { Complete, Partial, Overlong };

// One recognised piece of input: its length and what it stands for (nothing when swallowed).
struct Piece {
  Match match = Match::Complete;
  std::size_t length = 0;
  std::optional<InputEvent> event{};
};

Piece Partial() {
  return {Match::Partial, 0, std::nullopt};
}
Piece Swallowed(std::size_t length) {
  return {Match::Complete, length, std::nullopt};
}
Piece Overlong(std::size_t length) {
  return {Match::Overlong, length, std::nullopt};
}
Piece Event(std::size_t length, InputEvent event) {
  return {Match::Complete, length, std::move(event)};
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The numbers of a parameter list "1;5"; empty fields count as absent. Anything but digits
// (a sign, an intermediate byte) or a number too large makes the list unusable.
std::optional<std::array<int, 3>> Numbers(std::string_view text, std::size_t expected) {
  std::array<int, 3> numbers{0, 0, 0};
  std::size_t index = 0;
  while (true) {
    const std::size_t separator = text.find(';');
    const std::string_view field = text.substr(0, separator);
    if (index >= expected) return std::nullopt;
    if (!field.empty()) {
      if (field.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
      const auto [end, error] =
          std::from_chars(field.data(), field.data() + field.size(), numbers[index]);
      if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    }
    ++index;
    if (separator == std::string_view::npos) return numbers;
    text.remove_prefix(separator + 1);
  }
}

// Parameter (0x30-0x3F) and intermediate (0x20-0x2F) bytes of a control sequence.
bool IsSequenceByte(char c) {
  return c >= 0x20 && c <= 0x3F;
}
bool IsFinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}

struct MouseButtons {
  bool& left;
  bool& right;
};

// Button numbers of a mouse report: 0 left, 1 middle, 2 right, 3 all released; 32 marks a
// motion, 64 a wheel step (neither changes which buttons are held, beyond what they report).
MouseReport ApplyMouse(MouseButtons buttons, int code, bool released, int column, int row) {
  const int button = code & 3;
  if ((code & 64) == 0) {
    if (button == 3) {
      buttons.left = buttons.right = false;
    } else if (button == 0) {
      buttons.left = !released;
    } else if (button == 2) {
      buttons.right = !released;
    }
  }
  return MouseReport{row, column, buttons.left, buttons.right};
}

template <typename Row, std::size_t Size, typename Code>
std::optional<NamedKey> LookUp(const std::array<Row, Size>& table, Code Row::*field, Code code) {
  for (const Row& row : table) {
    if (row.*field == code) return row.key;
  }
  return std::nullopt;
}

std::optional<NamedKey> FinalLetterKey(char final) {
  return LookUp(FinalLetterKeys, &FinalLetter::final, final);
}

std::optional<NamedKey> TildeKey(int number) {
  return LookUp(TildeKeys, &TildeNumber::number, number);
}

// ESC [ ... : cursor and function keys, the linux console's ESC [ [ A-E, and mouse reports.
Piece ParseControlSequence(std::string_view bytes, MouseButtons buttons) {
  if (bytes.size() < 3) return Partial();
  if (bytes[2] == '[') {
    if (bytes.size() < 4) return Partial();
    if (bytes[3] >= 'A' && bytes[3] <= 'E') {
      const auto key = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + bytes[3] - 'A');
      return Event(4, NamedKeyText(key, 1));
    }
    return Swallowed(4);
  }
  if (bytes[2] == 'M') {
    // The old mouse encoding: three bytes of button, column and row, each plus 32.
    if (bytes.size() < 6) return Partial();
    const auto value = [&bytes](std::size_t index) {
      return static_cast<unsigned char>(bytes[index]) - 32;
    };
    return Event(6, ApplyMouse(buttons, value(3), false, value(4), value(5)));
  }
  // Parameter and intermediate bytes, in whatever order a broken sender puts them: the
  // sequence ends only at its final byte, so none of it is read as keys.
  std::size_t end = 2;
  while (end < bytes.size() && IsSequenceByte(bytes[end])) ++end;
  if (end >= LongestSequence) return Overlong(end);
  if (end == bytes.size()) return Partial();
  const char final = bytes[end];
  // A byte that cannot end a sequence breaks it off; it is read again on its own.
  if (!IsFinalByte(final)) return Swallowed(end);
  const std::size_t length = end + 1;
  const std::string_view parameters = bytes.substr(2, end - 2);

  if (!parameters.empty() && parameters[0] == '<') {
    if (final != 'M' && final != 'm') return Swallowed(length);
    const auto numbers = Numbers(parameters.substr(1), 3);
    if (!numbers) return Swallowed(length);
    const auto [code, column, row] = *numbers;
    return Event(length, ApplyMouse(buttons, code, final == 'm', column, row));
  }
  const auto numbers = Numbers(parameters, 2);
  if (!numbers) return Swallowed(length);
  const int modifier = (*numbers)[1];
  std::optional<NamedKey> key = final == '~' ? TildeKey((*numbers)[0]) : FinalLetterKey(final);
  if (!key) return Swallowed(length);
  return Event(length, NamedKeyText(*key, modifier));
}

// ESC O x: the application-mode cursor keys and F1-F4; a modifier digit may come first.
Piece ParseSingleShift(std::string_view bytes) {
  std::size_t end = 2;
  while (end < bytes.size() && IsDigit(bytes[end])) ++end;
  if (end >= LongestSequence) return Overlong(end);
  if (end == bytes.size()) return Partial();
  const char final = bytes[end];
  if (!IsFinalByte(final)) {
    // ESC O followed by something else was Alt+O.
    return end == 2 ? Event(2, *AltLetter('O')) : Swallowed(end);
  }
  int modifier = 1;
  std::from_chars(bytes.data() + 2, bytes.data() + end, modifier);
  const std::optional<NamedKey> key = FinalLetterKey(final);
  if (!key) return Swallowed(end + 1);
  return Event(end + 1, NamedKeyText(*key, modifier));
}

// A non-ASCII character typed as UTF-8 becomes its CP437 byte, or nothing.
Piece ParseUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return Swallowed(1);
  }
  for (std::size_t index = 1; index < length; ++index) {
    if (index == bytes.size()) return Partial();
    const auto next = static_cast<unsigned char>(bytes[index]);
    if ((next & 0xC0) != 0x80) return Swallowed(index);
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const auto byte = Cp437ByteFor(codePoint);
  // Bytes below 128 typed this way are overlong forms or control pictures, not keys.
  if (!byte || *byte < 0x80) return Swallowed(length);
  return Event(length, std::string(1, static_cast<char>(*byte)));
}

Piece ParsePiece(std::string_view bytes, MouseButtons buttons) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first >= 0x80) return ParseUtf8(bytes);
  if (first != Escape) return Event(1, OrdinaryKey(first));
  if (bytes.size() == 1) return Partial();
  if (bytes[1] == '[') return ParseControlSequence(bytes, buttons);
  if (bytes[1] == 'O') return ParseSingleShift(bytes);
  if (const auto alt = AltLetter(bytes[1])) return Event(2, *alt);
  // Escape followed by anything else is the Escape key; what follows is read on its own.
  return Event(1, std::string(1, Escape));
}

}  // namespace

std::vector<InputEvent> KeyDecoder::Feed(std::string_view bytes, double nowSeconds) {
  // A sequence whose time ran out ends before the new bytes are read.
  std::vector<InputEvent> events = Expire(nowSeconds);
  if (bytes.empty()) return events;
  pending_ += bytes;
  const std::string_view input = pending_;
  std::size_t position = 0;
  while (position < input.size()) {
    if (skippingSequence_) {
      const char byte = input[position];
      if (IsSequenceByte(byte) || IsFinalByte(byte)) ++position;
      // A final byte ends the sequence; any other byte breaks it off and is read on its own.
      if (!IsSequenceByte(byte)) skippingSequence_ = false;
      continue;
    }
    Piece piece = ParsePiece(input.substr(position), MouseButtons{mouseLeft_, mouseRight_});
    if (piece.match == Match::Partial) break;
    if (piece.match == Match::Overlong) skippingSequence_ = true;
    if (piece.event) events.push_back(std::move(*piece.event));
    position += piece.length;
  }
  pending_.erase(0, position);
  // What is left waits from the arrival of its latest byte.
  pendingSince_ = nowSeconds;
  return events;
}

std::vector<InputEvent> KeyDecoder::Expire(double nowSeconds) {
  std::vector<InputEvent> events;
  if (nowSeconds - pendingSince_ < EscapeTimeoutSeconds) return events;
  // The rest of an overlong sequence comes at once, or not at all.
  skippingSequence_ = false;
  if (pending_.empty()) return events;
  // Only a lone Escape (or ESC O, Alt+O) stands for a key; any other unfinished sequence or
  // character is dropped.
  if (pending_ == "\x1b") {
    events.emplace_back(std::string(1, Escape));
  } else if (pending_ == "\x1bO") {
    events.emplace_back(*AltLetter('O'));
  }
  pending_.clear();
  return events;
}

}  // namespace vigilor
