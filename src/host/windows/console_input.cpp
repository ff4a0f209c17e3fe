/*
 * Turns console input records into the bytes a terminal would send. Key records with a character
 * become UTF-8, those without one are looked up in a table of xterm sequences, and mouse records
 * are compared with the buttons last reported. That button state belongs to the caller, who must
 * pass the same object each time, or presses and releases are lost or repeated. The test for input
 * records runs key records through the same translation, so the two agree on which keys count.
 */
#include "host/windows/console_input.h"

#include <algorithm>
#include <array>

namespace vigilor::windows {
namespace {

constexpr DWORD AltKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD ControlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// xterm's modifier parameter: 1 + shift 1 + alt 2 + control 4.
int ModifierOf(DWORD state) {
  // The bits add up: Shift and Ctrl give 1 + 1 + 4 = 6. Left and right keys count alike, and both
  // held add no more than one.
  int modifier = 1;
  if ((state & SHIFT_PRESSED) != 0) modifier += 1;
  if ((state & AltKeys) != 0) modifier += 2;
  if ((state & ControlKeys) != 0) modifier += 4;
  return modifier;
}

struct NamedSequence {
  WORD virtualKey;
  int number;  // CSI number ~, or 1 with a final letter
  char final;
};

constexpr auto NamedSequences = std::to_array<NamedSequence>({
    {VK_F1, 1, 'P'},     {VK_F2, 1, 'Q'},     {VK_F3, 1, 'R'},    {VK_F4, 1, 'S'},
    {VK_F5, 15, '~'},    {VK_F6, 17, '~'},    {VK_F7, 18, '~'},   {VK_F8, 19, '~'},
    {VK_F9, 20, '~'},    {VK_F10, 21, '~'},   {VK_F11, 23, '~'},  {VK_F12, 24, '~'},
    {VK_HOME, 1, 'H'},   {VK_UP, 1, 'A'},     {VK_PRIOR, 5, '~'}, {VK_LEFT, 1, 'D'},
    {VK_RIGHT, 1, 'C'},  {VK_END, 1, 'F'},    {VK_DOWN, 1, 'B'},  {VK_NEXT, 6, '~'},
    {VK_INSERT, 2, '~'}, {VK_DELETE, 3, '~'},
});

std::string NamedKeyBytes(WORD virtualKey, DWORD state) {
  for (const NamedSequence& named : NamedSequences) {
    if (named.virtualKey != virtualKey) continue;
    const int modifier = ModifierOf(state);
    // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) of "text" + string at -O2.
    std::string bytes = "\x1b[";
    bytes += std::to_string(named.number);
    // Modifier 1 means no modifier key and is left out: Up is ESC [ 1 A, Ctrl+Up is ESC [ 1 ; 5 A.
    if (modifier > 1) {
      bytes += ';';
      bytes += std::to_string(modifier);
    }
    return bytes + named.final;
  }
  return {};
}

// Encodes up to three bytes, which is enough for a single UTF-16 unit; the caller has already
// turned surrogates away. For example U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are
// 0x29.
void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::string KeyBytes(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return {};
  const char16_t character = static_cast<char16_t>(key.uChar.UnicodeChar);
  const DWORD state = key.dwControlKeyState;
  std::string once;
  // No character: either a key the table names or one that gives nothing, such as a lone Shift.
  if (character == 0) {
    once = NamedKeyBytes(key.wVirtualKeyCode, state);
  } else if (character >= 0xD800 && character < 0xE000) {
    return {};  // no surrogate half is a CP437 glyph
  } else {
    // Alt+letter is the PC's extended key; the decoder knows it as Escape and the letter.
    const bool altLetter =
        (state & AltKeys) != 0 && (state & ControlKeys) == 0 &&
        ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z'));
    // Ctrl together with Alt is excluded because Windows reports AltGr that way, and a letter
    // typed with AltGr must arrive as plain text.
    if (altLetter) once += '\x1b';
    AppendUtf8(once, character);
  }
  std::string bytes;
  // A held key may come as one record with a count, so its bytes are repeated; a count of 0 still
  // gives the key once.
  for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) bytes += once;
  return bytes;
}

std::string SgrReport(int code, bool pressed, int column, int row) {
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + (pressed ? "M" : "m");
}

std::string MouseBytes(const MOUSE_EVENT_RECORD& mouse, SHORT windowTop, SHORT windowLeft,
                       MouseButtonsSent& buttons) {
  // Leaves before the buttons are looked at, so a wheel turn can't change the remembered state.
  if ((mouse.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) != 0) return {};
  // From buffer cells counted from 0 to window cells counted from 1: X 12 in a window starting at
  // 10 is column 3.
  const int column = mouse.dwMousePosition.X - windowLeft + 1;
  const int row = mouse.dwMousePosition.Y - windowTop + 1;
  const bool left = (mouse.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
  const bool right = (mouse.dwButtonState & RIGHTMOST_BUTTON_PRESSED) != 0;
  // Only button changes are reported, as the terminal reports them on POSIX: a move alone is
  // no input and must not end a pause.
  std::string bytes;
  if (left != buttons.left) bytes += SgrReport(0, left, column, row);
  if (right != buttons.right) bytes += SgrReport(2, right, column, row);
  // Remembered even when nothing was sent, so the next record is compared with the current
  // buttons.
  buttons = {left, right};
  return bytes;
}

}  // namespace

std::string TerminalBytesFor(const INPUT_RECORD& record, SHORT windowTop, SHORT windowLeft,
                             MouseButtonsSent& buttons) {
  switch (record.EventType) {
    case KEY_EVENT:
      return KeyBytes(record.Event.KeyEvent);
    case MOUSE_EVENT:
      return MouseBytes(record.Event.MouseEvent, windowTop, windowLeft, buttons);
    default:
      return {};
  }
}

bool IsInputRecord(const INPUT_RECORD& record) {
  // A button press or release; moves and wheel turns give no input.
  if (record.EventType == MOUSE_EVENT) {
    return (record.Event.MouseEvent.dwEventFlags &
            (MOUSE_MOVED | MOUSE_WHEELED | MOUSE_HWHEELED)) == 0;
  }
  if (record.EventType != KEY_EVENT) return false;
  // Key records never touch the button state or the window origin, so a throwaway object and zeros
  // do here.
  MouseButtonsSent unused;
  return !TerminalBytesFor(record, 0, 0, unused).empty();
}

}  // namespace vigilor::windows
