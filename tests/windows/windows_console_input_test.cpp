// Console input records as the key decoder reads them, through the decoder, so that a key
// comes out as the same key text on both hosts.
#include "host/windows/console_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/command_line.h"
#include "terminal/key_decoder.h"

namespace vigilor {
namespace {

// Makes a key record, a press unless told otherwise. The character is 0 for keys that carry no
// text and are known by their virtual key alone.
INPUT_RECORD Key(WORD virtualKey, char16_t character, DWORD state = 0, BOOL down = TRUE) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(character);
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// The buttons are those held down at that moment, not the ones that changed.
INPUT_RECORD Mouse(SHORT x, SHORT y, DWORD buttons, DWORD flags = 0) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = {x, y};
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwEventFlags = flags;
  return record;
}

std::vector<InputEvent> Decode(const std::vector<INPUT_RECORD>& records, SHORT top = 0) {
  // The buttons already reported carry over from record to record, because a change can only be
  // told against the state before. One object must therefore serve the whole sequence.
  windows::MouseButtonsSent buttons;
  std::string bytes;
  for (const INPUT_RECORD& record : records) {
    bytes += windows::TerminalBytesFor(record, top, 0, buttons);
  }
  KeyDecoder decoder;
  std::vector<InputEvent> events = decoder.Feed(bytes, 0);
  // A lone escape byte could begin a longer sequence and may be held back by Feed. Asking again at
  // a later time collects what is still pending.
  for (InputEvent& event : decoder.Expire(1)) events.push_back(std::move(event));
  return events;
}

// Ends each key text with a bar, so that the number of keys shows as well as their bytes, and
// skips mouse reports.
std::string Keys(const std::vector<INPUT_RECORD>& records) {
  std::string keys;
  for (const InputEvent& event : Decode(records)) {
    if (const auto* key = std::get_if<std::string>(&event)) keys += *key + "|";
  }
  return keys;
}

TEST(WindowsConsoleInputTest, KeysComeOutAsThePcKeyTexts) {
  using namespace std::string_literals;
  // Function, cursor and Alt keys come out as a NUL and a second byte, so their expected texts
  // need the s suffix to keep the NUL. Ä becomes the single byte 0x8E of the PC character set.
  const struct {
    INPUT_RECORD record;
    std::string key;
  } cases[] = {
      {Key('A', u'a'), "a|"},
      {Key(VK_RETURN, u'\r'), "\r|"},
      {Key('C', 3, LEFT_CTRL_PRESSED), "\x03|"},
      {Key(VK_ESCAPE, 0x1B), "\x1b|"},
      {Key(0, u'Ä'), "\x8e|"},
      {Key(VK_F1, 0), "\0\x3b|"s},
      {Key(VK_F10, 0), "\0\x44|"s},
      {Key(VK_F11, 0), "\0\x85|"s},
      {Key(VK_F12, 0), "\0\x86|"s},
      {Key(VK_HOME, 0), "\0\x47|"s},
      {Key(VK_UP, 0), "\0\x48|"s},
      {Key(VK_NEXT, 0), "\0\x51|"s},
      {Key(VK_DELETE, 0), "\0\x53|"s},
      {Key(VK_LEFT, 0, LEFT_CTRL_PRESSED), "\0\x73|"s},
      {Key('X', u'x', LEFT_ALT_PRESSED), "\0\x2d|"s},
      {Key('A', u'a', 0, FALSE), ""},  // key-up
      {Key(VK_SHIFT, 0, SHIFT_PRESSED), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Keys({c.record}), c.key);
  }
  INPUT_RECORD repeated = Key('B', u'b');
  // One record may stand for several presses, and each must arrive as a key of its own.
  repeated.Event.KeyEvent.wRepeatCount = 3;
  EXPECT_EQ(Keys({repeated}), "b|b|b|");
}

TEST(WindowsConsoleInputTest, MouseButtonsAndCellsOfTheVisibleWindow) {
  // A move alone is no input, as the terminal reports only button changes on POSIX.
  const std::vector<InputEvent> events = Decode(
      {Mouse(4, 12, FROM_LEFT_1ST_BUTTON_PRESSED),
       Mouse(5, 12, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED),
       Mouse(5, 12, FROM_LEFT_1ST_BUTTON_PRESSED | RIGHTMOST_BUTTON_PRESSED), Mouse(6, 13, 0)},
      10);
  // The move yields nothing, and the last record yields two reports because it releases two
  // buttons: left down, right down, then one report per release.
  ASSERT_EQ(events.size(), 4u);
  for (const InputEvent& event : events) ASSERT_TRUE(std::holds_alternative<MouseReport>(event));
  const auto report = [&](std::size_t n) { return std::get<MouseReport>(events[n]); };
  EXPECT_EQ(report(0).row, 3);
  EXPECT_EQ(report(0).column, 5);
  EXPECT_TRUE(report(0).left);
  EXPECT_TRUE(report(1).left && report(1).right);
  EXPECT_EQ(report(1).column, 6);
  EXPECT_FALSE(report(3).left || report(3).right);
  EXPECT_EQ(report(3).row, 4);
  // A record with no button held still counts, as it may be a release. Moves, wheel turns and key
  // releases do not.
  EXPECT_TRUE(windows::IsInputRecord(Mouse(0, 0, 0)));
  EXPECT_FALSE(windows::IsInputRecord(Mouse(0, 0, 0, MOUSE_MOVED)));
  EXPECT_FALSE(windows::IsInputRecord(Mouse(0, 0, 0, MOUSE_WHEELED)));
  EXPECT_FALSE(windows::IsInputRecord(Key('A', u'a', 0, FALSE)));
}

TEST(WindowsCommandLineTest, TheTailFollowsTheProgramNameUnsplit) {
  EXPECT_EQ(windows::CommandTailOf(u"vigilor.exe /WaitDown:3:600"), u" /WaitDown:3:600");
  // The quotes keep the blank inside the program name from ending it. The blanks after the name
  // stay in the tail, both of them here.
  EXPECT_EQ(windows::CommandTailOf(u"\"C:\\Program Files\\vigilor.exe\"  /WaitUp:2  60"),
            u"  /WaitUp:2  60");
  EXPECT_EQ(windows::CommandTailOf(u"vigilor"), u"");
  // Without a closing quote the rest of the line belongs to the name, so the tail is empty.
  EXPECT_EQ(windows::CommandTailOf(u"\"unclosed name"), u"");
}

}  // namespace
}  // namespace vigilor
