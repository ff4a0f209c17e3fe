/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the events it returns with PC key texts,
 * scan codes and mouse states. Feed takes bytes and a time in seconds, and Expire takes only a
 * time, so the tests play out timeouts with made-up clock values and never sleep. The returned
 * list mixes key texts and mouse reports; Keys and Reports pull the two kinds apart before they
 * are compared. A decoder keeps unfinished input and button state between calls, so table tests
 * make a fresh one for each case unless the carried state is what they check.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vigilor {
namespace {

// The text of an extended key: a NUL, then the scan code. The braces build it from two characters,
// because a string literal converted to std::string would end at the NUL. Codes above 127 wrap in
// the cast, so F11's 133 is stored as the byte 0x85.
std::string Extended(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

// Order is kept and mouse reports are skipped, so a match here doesn't prove that no report came;
// a test that cares checks Reports as well.
std::vector<std::string> Keys(const std::vector<InputEvent>& events) {
  std::vector<std::string> keys;
  for (const InputEvent& event : events) {
    if (const auto* key = std::get_if<std::string>(&event)) keys.push_back(*key);
  }
  return keys;
}

// The counterpart of Keys: key texts are skipped, in the same order-keeping way.
std::vector<MouseReport> Reports(const std::vector<InputEvent>& events) {
  std::vector<MouseReport> reports;
  for (const InputEvent& event : events) {
    if (const auto* report = std::get_if<MouseReport>(&event)) reports.push_back(*report);
  }
  return reports;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. The bytes are a std::string because input may contain
// a NUL.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

class KeyBytesTest : public ::testing::TestWithParam<KeyCase> {};

// All bytes of a case arrive in one read. HasPending must be false afterwards: a case that ends in
// the middle of a sequence would fail here even if its keys matched.
TEST_P(KeyBytesTest, DecodesToKeyTexts) {
  KeyDecoder decoder;
  const auto events = decoder.Feed(GetParam().bytes, 5.0);
  EXPECT_EQ(Keys(events), GetParam().keys);
  EXPECT_TRUE(Reports(events).empty());
  EXPECT_FALSE(decoder.HasPending());
}

// Some literals are split in two because a hex escape takes in every hex digit that follows:
// "\x1b" joined to "1" would be a single, too large character. In Utf8ToCp437, C3 A9 is é, which
// is 0x82 in code page 437, and E2 94 80 is the line ─, 0xC4. In BrokenSequenceSwallowed the
// control byte ends the sequence and still counts as a key, while the "[1" before it is lost.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyBytesTest,
    ::testing::Values(
        KeyCase{"PlainLetters", "aZ", {"a", "Z"}}, KeyCase{"Enter", "\r", {"\r"}},
        KeyCase{"DeleteIsBackspace", "\x7f", {"\b"}}, KeyCase{"CtrlCIsAKey", "\x03", {"\x03"}},
        KeyCase{"CtrlSpaceIsExtended", std::string(1, '\0'), {Extended(3)}},
        KeyCase{"F1ApplicationMode", "\x1bOP", {Extended(59)}},
        KeyCase{"F1Tilde", "\x1b[11~", {Extended(59)}},
        KeyCase{"F1LinuxConsole", "\x1b[[A", {Extended(59)}},
        KeyCase{"F5LinuxConsole", "\x1b[[E", {Extended(63)}},
        KeyCase{"ShiftF1", "\x1b[1;2P", {Extended(84)}}, KeyCase{"F10", "\x1b[21~", {Extended(68)}},
        KeyCase{"F11", "\x1b[23~", {Extended(133)}}, KeyCase{"F12", "\x1b[24~", {Extended(134)}},
        KeyCase{"CtrlF12", "\x1b[24;5~", {Extended(138)}},
        KeyCase{"Arrows",
                "\x1b[A\x1b[B\x1bOC\x1bOD",
                {Extended(72), Extended(80), Extended(77), Extended(75)}},
        KeyCase{"CtrlLeft", "\x1b[1;5D", {Extended(115)}},
        KeyCase{"HomeEndForms",
                "\x1b[H\x1b[1~\x1bOF\x1b[4~",
                {Extended(71), Extended(71), Extended(79), Extended(79)}},
        KeyCase{"PageInsertDelete",
                "\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
                {Extended(73), Extended(81), Extended(82), Extended(83)}},
        KeyCase{"AltDelete", "\x1b[3;3~", {Extended(163)}},
        KeyCase{"AltLetters", "\x1bq\x1bZ\x1bm", {Extended(16), Extended(44), Extended(50)}},
        KeyCase{"EscapeThenSequence", "\x1b\x1b[A", {"\x1b", Extended(72)}},
        KeyCase{"EscapeThenDigit",
                "\x1b"
                "1",
                {"\x1b", "1"}},
        KeyCase{"KeysAroundSequence", "ab\x1b[Ac", {"a", "b", Extended(72), "c"}},
        KeyCase{"UnknownSequencesSwallowed", "\x1b[?1;2c\x1b[99~\x1b[200~\x1b[Ix", {"x"}},
        KeyCase{"BrokenSequenceSwallowed", "\x1b[1\x03", {"\x03"}},
        KeyCase{"Utf8ToCp437", "\xc3\xa9\xe2\x94\x80", {"\x82", "\xc4"}},
        KeyCase{"Utf8WithoutCp437Dropped",
                "\xe2\x82\xac"
                "a",
                {"a"}},
        KeyCase{"OverlongAndInvalidDropped",
                "\xc0\xaf\xff\xe2"
                "a",
                {"a"}}),
    [](const auto& info) { return info.param.name; });

// Every cell of the PC's extended-key table, written out: each terminal form of a named key,
// plain and with xterm's modifier 2 (Shift), 3 (Alt), 5 (Control) and 9 (Meta, read as Alt).
TEST(KeyDecoderTest, NamedKeysGiveThePcScanCodes) {
  // One terminal form of a key with its four expected codes. For F12 the prefix "\x1b[24;",
  // modifier 5 and suffix "~" make "\x1b[24;5~", which must give 138.
  struct Form {
    const char* name;
    std::string plain;   // the unmodified sequence
    std::string prefix;  // the modified one is prefix + modifier + suffix
    std::string suffix;
    int plainCode, shiftCode, altCode, controlCode;
  };
  // Forms that end in a letter. The plain one has no number, but the modifier is the second
  // parameter, so the modified one needs a 1 in front: Up is "\x1b[A", and with Control
  // "\x1b[1;5A".
  const auto letter = [](const char* name, char last, int plain, int shift, int alt, int control) {
    const std::string final(1, last);
    return Form{name, "\x1b[" + final, "\x1b[1;", final, plain, shift, alt, control};
  };
  // Forms that end in a tilde, where the number names the key: Delete is "\x1b[3~", and with Alt
  // "\x1b[3;3~".
  const auto tilde = [](const char* name, int number, int plain, int shift, int alt, int control) {
    const std::string head = "\x1b[" + std::to_string(number);
    return Form{name, head + "~", head + ";", "~", plain, shift, alt, control};
  };
  // The columns run plain, Shift, Alt, Control, so a row isn't in ascending order: F1 is 59, 84,
  // 104, 94. A key that appears more than once, such as Home with 'H', 1 and 7, must give the same
  // codes in each form. Shift leaves the codes of the cursor and editing keys unchanged, and
  // BackTab is 15 with any modifier tested.
  const Form forms[] = {
      letter("F1", 'P', 59, 84, 104, 94),     tilde("F1", 11, 59, 84, 104, 94),
      letter("F2", 'Q', 60, 85, 105, 95),     tilde("F2", 12, 60, 85, 105, 95),
      letter("F3", 'R', 61, 86, 106, 96),     tilde("F3", 13, 61, 86, 106, 96),
      letter("F4", 'S', 62, 87, 107, 97),     tilde("F4", 14, 62, 87, 107, 97),
      tilde("F5", 15, 63, 88, 108, 98),       tilde("F6", 17, 64, 89, 109, 99),
      tilde("F7", 18, 65, 90, 110, 100),      tilde("F8", 19, 66, 91, 111, 101),
      tilde("F9", 20, 67, 92, 112, 102),      tilde("F10", 21, 68, 93, 113, 103),
      tilde("F11", 23, 133, 135, 139, 137),   tilde("F12", 24, 134, 136, 140, 138),
      letter("Home", 'H', 71, 71, 151, 119),  tilde("Home", 1, 71, 71, 151, 119),
      tilde("Home", 7, 71, 71, 151, 119),     letter("Up", 'A', 72, 72, 152, 141),
      tilde("PageUp", 5, 73, 73, 153, 132),   letter("Left", 'D', 75, 75, 155, 115),
      letter("Right", 'C', 77, 77, 157, 116), letter("End", 'F', 79, 79, 159, 117),
      tilde("End", 4, 79, 79, 159, 117),      tilde("End", 8, 79, 79, 159, 117),
      letter("Down", 'B', 80, 80, 160, 145),  tilde("PageDown", 6, 81, 81, 161, 118),
      tilde("Insert", 2, 82, 82, 162, 146),   tilde("Delete", 3, 83, 83, 163, 147),
      letter("BackTab", 'Z', 15, 15, 15, 15),
  };
  for (const Form& form : forms) {
    const std::pair<std::string, int> cases[] = {
        {form.plain, form.plainCode},
        {form.prefix + "2" + form.suffix, form.shiftCode},
        {form.prefix + "3" + form.suffix, form.altCode},
        {form.prefix + "5" + form.suffix, form.controlCode},
        {form.prefix + "9" + form.suffix, form.altCode},
    };
    for (const auto& [bytes, code] : cases) {
      KeyDecoder decoder;
      // The message leaves out the first byte, so that a failure prints no Escape to the terminal.
      EXPECT_EQ(Keys(decoder.Feed(bytes, 5.0)), std::vector<std::string>{Extended(code)})
          << form.name << " " << bytes.substr(1);
    }
  }
}

// Alt with a letter (Escape, then the letter, either case) gives the scan code of the key;
// Escape and a capital O starts an application-mode key instead.
TEST(KeyDecoderTest, AltLettersGiveThePcScanCodes) {
  // Indexed by letter, A first, but the values follow the keyboard's rows: Q to P are 16 to 25, A
  // to L are 30 to 38 and Z to M are 44 to 50. Q is index 16 and also code 16 by coincidence.
  const int codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int index = 0; index < 26; ++index) {
    for (const char base : {'a', 'A'}) {
      const char letter = static_cast<char>(base + index);
      if (letter == 'O') continue;
      KeyDecoder decoder;
      EXPECT_EQ(Keys(decoder.Feed(std::string{'\x1b', letter}, 5.0)),
                std::vector<std::string>{Extended(codes[index])})
          << "Alt+" << letter;
    }
  }
}

// An Escape may be a key or the start of a sequence, so it is held back until the timeout decides.
// The factors 0.8 and 1.2 keep both checks clear of the exact limit and of rounding. The last
// Expire shows that the key is handed out once.
TEST(KeyDecoderTest, LoneEscapeWaitsForItsTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b", 10.0).empty());
  EXPECT_TRUE(decoder.Expire(10.0 + KeyDecoder::EscapeTimeoutSeconds * 0.8).empty());
  EXPECT_TRUE(decoder.HasPending());
  EXPECT_EQ(Keys(decoder.Expire(10.0 + KeyDecoder::EscapeTimeoutSeconds * 1.2)),
            std::vector<std::string>{"\x1b"});
  EXPECT_FALSE(decoder.HasPending());
  EXPECT_TRUE(decoder.Expire(20.0).empty());
}

// The reads are 0.01 seconds apart, within the Escape timeout. The cuts fall inside numbers on
// purpose: "2" and "4~" must join to 24, which is F12, and "1" and "0" to column 10.
TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsCompleted) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b", 10.0).empty());
  EXPECT_TRUE(decoder.Feed("[2", 10.01).empty());
  EXPECT_EQ(Keys(decoder.Feed("4~", 10.02)), std::vector<std::string>{Extended(134)});

  EXPECT_TRUE(decoder.Feed("\x1b[<0;1", 11.0).empty());
  const auto events = decoder.Feed("0;3M", 11.01);
  ASSERT_EQ(Reports(events).size(), 1u);
  EXPECT_TRUE(Keys(events).empty());
}

// Feed has to check the age of a held Escape before it adds new bytes. Otherwise Escape and x
// would read as Alt+X, the extended code 45.
TEST(KeyDecoderTest, StaleEscapeIsNotJoinedToALaterKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 10.0);
  EXPECT_EQ(Keys(decoder.Feed("x", 10.5)), (std::vector<std::string>{"\x1b", "x"}));
}

// The keyboard reads and expires into one list: what is in it already stays, in front.
TEST(KeyDecoderTest, EventsAddToTheCallersList) {
  // The overloads with a list append to it. Expire at the time of the Feed adds nothing, as the
  // Escape has no age yet; at 11.0 it does, and it comes before the b.
  KeyDecoder decoder;
  std::vector<InputEvent> events{std::string("k")};
  decoder.Feed("a\x1b", 10.0, events);
  decoder.Expire(10.0, events);
  EXPECT_EQ(Keys(events), (std::vector<std::string>{"k", "a"}));
  decoder.Expire(11.0, events);
  decoder.Feed("b", 11.0, events);
  EXPECT_EQ(Keys(events), (std::vector<std::string>{"k", "a", "\x1b", "b"}));
}

// Unlike a lone Escape, a begun sequence gives no key on expiry. The A that follows must be a
// plain letter, not the final byte of "\x1b[1;A", which would be Up.
TEST(KeyDecoderTest, UnfinishedSequenceIsDroppedWhenItExpires) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;", 10.0);
  EXPECT_TRUE(decoder.Expire(11.0).empty());
  EXPECT_FALSE(decoder.HasPending());
  EXPECT_EQ(Keys(decoder.Feed("A", 11.0)), std::vector<std::string>{"A"});
}

// Hostile or broken input: no byte of a malformed sequence becomes a key (a key would end a
// wait), and nothing here is a mouse report. The x after each is the next key typed.
TEST(KeyDecoderTest, MalformedSequencesLeakNoKeys) {
  // One read. With the default time, all reads of a case arrive at the same moment, so no timeout
  // comes between them.
  struct Feed {
    std::string bytes;
    double seconds = 1.0;
  };
  // Both strings carry 40 bytes after "\x1b[": in the mouse one, the "<", 20 zeros, a semicolon
  // and 18 ones.
  const std::string digits40(40, '1');
  const std::string mouse40 = "\x1b[<" + std::string(20, '0') + ";" + std::string(18, '1');
  const struct {
    const char* name;
    std::vector<Feed> feeds;
    std::vector<std::string> keys;
  } cases[] = {
      {"OverlongMouseReport", {{mouse40 + ";3Mx"}}, {"x"}},
      {"OverlongSplitAcrossReads", {{mouse40}, {";3M"}, {"x"}}, {"x"}},
      {"OverlongFinalOnTheLimit", {{"\x1b[" + std::string(30, '2') + "~x"}}, {"x"}},
      {"OverlongApplicationMode", {{"\x1bO" + digits40 + "Px"}}, {"x"}},
      {"MinusInAMouseReport", {{"\x1b[<0;-5;10Mx"}}, {"x"}},
      {"MinusInAKey", {{"\x1b[1;-5Dx\x1b[-3~x"}}, {"x", "x"}},
      {"ParameterAfterIntermediate", {{"\x1b[5-5Ax\x1b[<0 ;5;3Mx"}}, {"x", "x"}},
      {"NumberTooLarge", {{"\x1b[<0;99999999999;3Mx"}}, {"x"}},
      // A byte that can be in no sequence breaks an overlong one off and counts on its own.
      {"OverlongBrokenByAControlByte", {{"\x1b[" + digits40 + "\x03x"}}, {"\x03", "x"}},
      // The rest of an overlong sequence arrives at once or not at all: after the Escape
      // timeout, bytes are keys again.
      {"OverlongEndsWithTheTimeout", {{"\x1b[" + digits40, 1.0}, {"5x", 2.0}}, {"5", "x"}},
  };
  // Events from all reads of a case go into one list, so a key leaked by an early read shows up
  // too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    for (const Feed& feed : c.feeds) {
      for (InputEvent& event : decoder.Feed(feed.bytes, feed.seconds)) events.push_back(event);
    }
    EXPECT_EQ(Keys(events), c.keys);
    EXPECT_TRUE(Reports(events).empty());
    EXPECT_FALSE(decoder.HasPending());
  }
}

// The steps share one decoder and build on each other: each expected state includes the buttons
// still held from the steps before, so their order matters.
TEST(KeyDecoderTest, MouseReportsKeepButtonStateAndAreNeverKeys) {
  struct Step {
    std::string bytes;
    int row, column;
    bool left, right;
  };
  // In the "<" form the numbers are button, column and row, with a final M for press and m for
  // release. The last two steps use the older form, three bytes each raised by 32: 32 + 7 is
  // column 7 and 32 + 2 is row 2. Its button value 3 means release without saying which button, so
  // both end up false.
  const std::vector<Step> steps = {
      {"\x1b[<0;10;3M", 3, 10, true, false},   // left pressed at column 10, row 3
      {"\x1b[<2;11;3M", 3, 11, true, true},    // right pressed too
      {"\x1b[<64;11;4M", 4, 11, true, true},   // wheel: buttons unchanged
      {"\x1b[<0;11;4m", 4, 11, false, true},   // left released
      {"\x1b[<2;12;5m", 5, 12, false, false},  // right released
      {std::string("\x1b[M") + char(32) + char(32 + 7) + char(32 + 2), 2, 7, true, false},
      {std::string("\x1b[M") + char(32 + 3) + char(32 + 7) + char(32 + 2), 2, 7, false, false},
  };
  KeyDecoder decoder;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.bytes.substr(1));
    const auto events = decoder.Feed(step.bytes, 1.0);
    EXPECT_TRUE(Keys(events).empty());
    const auto reports = Reports(events);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].row, step.row);
    EXPECT_EQ(reports[0].column, step.column);
    EXPECT_EQ(reports[0].left, step.left);
    EXPECT_EQ(reports[0].right, step.right);
  }
}

}  // namespace
}  // namespace vigilor
