/*
 * Tests the terminal output writer by playing its bytes into a small model terminal and comparing
 * the result with the screen buffer. A test edits a ScreenBuffer, passes it to Render, feeds the
 * returned bytes to the model and then checks glyphs, colours and cursor against the buffer.
 * Writer and model both carry state from one render to the next, so every update has to be
 * applied, in order, for the two to stay comparable. Other checks look at the bytes themselves:
 * their number, their exact text, or the absence of raw control codes.
 */
#include "platform/terminal_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "support/sample_screen.h"

namespace vigilor {
namespace {

// A terminal with auto-wrap off that understands only what the writer may send: cursor moves,
// colours, CR, LF and UTF-8 glyphs. Anything else fails the test.
class ModelTerminal {
 public:
  // The defaults match no real cell: -1 is in neither SGR table, so a cell the writer never drew
  // fails the comparison even if its glyph happens to agree.
  struct Shown {
    char32_t glyph = U'?';
    int foreground = -1;  // SGR numbers
    int background = -1;
    bool blink = false;
  };

  ModelTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  // Consumes the bytes one unit at a time; Sequence and Glyph return the index just past what they
  // read. A failed ASSERT leaves only this function, so the caller carries on with a partly
  // updated model.
  void Apply(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == '\x1b') {
        at = Sequence(bytes, at);
      } else if (byte == '\r') {
        // CR changes only the column and LF only the row, so a move to the start of the next row
        // needs both.
        column_ = 1;
        ++at;
      } else if (byte == '\n') {
        ASSERT_LT(row_, rows_) << "a line feed would scroll";
        ++row_;
        ++at;
      } else {
        ASSERT_GE(byte, 0x20) << "raw control byte " << int(byte);
        ASSERT_NE(byte, 0x7F);
        at = Glyph(bytes, at);
      }
    }
  }

  // Rows and columns count from 1, as in the cursor sequences: on 80 columns, At(2, 1) is index
  // 80.
  const Shown& At(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  int Row() const { return row_; }
  int Column() const { return column_; }

 private:
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function that returns
  // void. A sequence cut off before its final byte makes bytes.at throw.
  std::size_t Sequence(const std::string& bytes, std::size_t at) {
    EXPECT_EQ(bytes.at(at + 1), '[');
    std::size_t end = at + 2;
    while (end < bytes.size() && (std::isdigit(bytes[end]) || bytes[end] == ';')) ++end;
    std::vector<int> numbers;
    std::string field;
    // Runs up to and including the final letter so that the last field is stored too: "0;97;41m"
    // gives 0, 97, 41. An empty field becomes -1, so a bare "H" gives a single -1.
    for (std::size_t index = at + 2; index <= end; ++index) {
      if (index == end || bytes[index] == ';') {
        numbers.push_back(field.empty() ? -1 : std::stoi(field));
        field.clear();
      } else {
        field += bytes[index];
      }
    }
    // A missing, empty or zero parameter counts as 1, the terminal default; a bare "H" therefore
    // goes to row 1, column 1.
    const auto count = [&numbers](std::size_t index) {
      return index < numbers.size() && numbers[index] > 0 ? numbers[index] : 1;
    };
    switch (bytes.at(end)) {
      case 'H':
        row_ = count(0), column_ = count(1);
        break;
      case 'A':
        row_ -= count(0);
        break;
      case 'B':
        row_ += count(0);
        break;
      case 'C':
        column_ += count(0);
        break;
      case 'D':
        column_ -= count(0);
        break;
      case 'm':
        for (const int code : numbers) Colour(code);
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << bytes.substr(at + 1, end - at);
    }
    // A real terminal would stop at its edge and hide a wrong distance, so the model reports it
    // instead.
    EXPECT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_)
        << "cursor off the terminal at " << row_ << "," << column_;
    return end + 1;
  }

  void Colour(int code) {
    // An empty parameter means reset, just like 0.
    if (code == 0 || code == -1) {
      foreground_ = 37, background_ = 40, blink_ = false;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
      foreground_ = code;
    } else if (code >= 40 && code <= 47) {
      background_ = code;
    } else if (code == 5 || code == 25) {
      blink_ = code == 5;
    } else {
      ADD_FAILURE() << "unexpected colour code " << code;
    }
  }

  // Decodes one UTF-8 glyph of up to three bytes, enough for code points through U+FFFF. For E2 94
  // 80 the lead gives 2, then 0x94, then 0x2500, a horizontal line.
  std::size_t Glyph(const std::string& bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t codePoint = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (std::size_t index = 1; index < length; ++index) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes.at(at + index)) & 0x3F);
    }
    cells_[static_cast<std::size_t>((row_ - 1) * columns_ + column_ - 1)] = {codePoint, foreground_,
                                                                             background_, blink_};
    // With auto-wrap off the cursor stays in the last column, and another glyph sent there would
    // overwrite that cell.
    if (column_ < columns_) ++column_;
    return at + length;
  }

  int rows_, columns_;
  std::vector<Shown> cells_;
  int row_ = 7;  // wherever the shell left it
  int column_ = 33;
  // Starts with colours other than the reset ones, so output that relies on the terminal's
  // defaults shows up as a mismatch.
  int foreground_ = 33, background_ = 44;
  bool blink_ = false;
};

// Indexed by the attribute's colour bits, where blue is 1 and red is 4; SGR numbers them the other
// way round. Attribute 0x4F thus gives foreground 97 and background 41.
constexpr int ForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int BackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// Compares only the area that both screen and terminal have. The cell checks are ASSERTs, so one
// bad frame reports its first wrong cell rather than thousands.
void ExpectShows(const ModelTerminal& terminal, const ScreenBuffer& screen, int rows, int columns) {
  for (int row = 1; row <= std::min(rows, ScreenRows); ++row) {
    for (int column = 1; column <= std::min(columns, ScreenColumns); ++column) {
      const Cell& cell = screen.At(row, column);
      const ModelTerminal::Shown& shown = terminal.At(row, column);
      ASSERT_EQ(shown.glyph, Cp437CodePoint(cell.character)) << row << "," << column;
      ASSERT_EQ(shown.foreground, ForegroundSgr[cell.attribute & 0x0F]) << row << "," << column;
      // Bits 4 to 6 hold the background and bit 7 the blink: 0x9E is blinking yellow (93) on blue
      // (44).
      ASSERT_EQ(shown.background, BackgroundSgr[(cell.attribute >> 4) & 7]);
      ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0);
    }
  }
  // A buffer cursor outside the terminal is expected at the nearest edge: (20, 70) on a 10x40
  // terminal rests at (10, 40).
  EXPECT_EQ(terminal.Row(), std::clamp(screen.cursorRow, 1, std::min(rows, ScreenRows)));
  EXPECT_EQ(terminal.Column(),
            std::clamp(screen.cursorColumn, 1, std::min(columns, ScreenColumns)));
}

TEST(TerminalWriterTest, FirstRenderDrawsEverythingThenNothingWhileUnchanged) {
  const ScreenBuffer screen = testing::SampleWaitingScreen();
  TerminalWriter writer(ScreenRows, ScreenColumns);
  ModelTerminal terminal(ScreenRows, ScreenColumns);
  const std::string first = writer.Render(screen);
  terminal.Apply(first);
  ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
  EXPECT_LT(first.size(), 4500u);
  EXPECT_EQ(writer.Render(screen), "");
}

TEST(TerminalWriterTest, OneChangedFieldSendsOnlyThatField) {
  ScreenBuffer screen = testing::SampleWaitingScreen();
  TerminalWriter writer(ScreenRows, ScreenColumns);
  ModelTerminal terminal(ScreenRows, ScreenColumns);
  terminal.Apply(writer.Render(screen));
  // The second value differs from the first in all nine cells, so 40 bytes must cover nine
  // characters plus any moves and colours.
  for (const std::string value : {"   17    ", "123456789"}) {
    SCOPED_TRACE(value);
    testing::WriteCells(screen, testing::CounterRow, testing::CounterColumn, value,
                        testing::CounterAttribute);
    const std::string update = writer.Render(screen);
    terminal.Apply(update);
    ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
    EXPECT_LE(update.size(), 40u);
  }
}

// The writer compares only the rows marked as written: every way the console writes must mark
// what it changed, a scroll every row.
TEST(TerminalWriterTest, EveryConsoleWriteReachesTheTerminal) {
  ScreenBuffer screen = testing::SampleWaitingScreen();
  Console console(screen);
  TerminalWriter writer(ScreenRows, ScreenColumns);
  ModelTerminal terminal(ScreenRows, ScreenColumns);
  terminal.Apply(writer.Render(screen));
  struct Write {
    const char* what;
    std::function<void()> write;
  };
  // The writes build on one another, so their order matters. From column 75 only six of the twelve
  // characters fit on row 25.
  const std::vector<Write> writes = {
      {"text", [&] { console.MoveCursor(12, 30), console.WriteText("Pausing for 9"); }},
      {"a line end that scrolls",
       [&] { console.MoveCursor(25, 75), console.WriteLine("row 25 wraps"); }},
      {"cleared screen", [&] { console.SetColours(15, 1), console.ClearScreen(); }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.what);
    write.write();
    terminal.Apply(writer.Render(screen));
    ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
  }
}

TEST(TerminalWriterTest, ControlBytesInCellsNeverReachTheTerminal) {
  ScreenBuffer screen;
  for (int index = 0; index < 32; ++index) {
    screen.cells[static_cast<std::size_t>(index)].character = static_cast<std::uint8_t>(index);
  }
  // Sent raw, 127 would be the DEL control code.
  screen.At(2, 1).character = 127;
  screen.At(2, 2).character = 255;
  TerminalWriter writer(ScreenRows, ScreenColumns);
  ModelTerminal terminal(ScreenRows, ScreenColumns);
  const std::string bytes = writer.Render(screen);
  terminal.Apply(bytes);
  ExpectShows(terminal, screen, ScreenRows, ScreenColumns);
  // Checks the raw bytes apart from the model, whose Apply stops at the first bad one; here each
  // is reported. UTF-8 bytes from 0x80 up pass.
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    EXPECT_TRUE(value >= 0x20 || value == '\x1b' || value == '\r' || value == '\n') << int(value);
  }
}

TEST(TerminalWriterTest, SendsOnlyTheColourPartsThatDiffer) {
  ScreenBuffer screen;
  screen.Fill(Cell{' ', 0x4F});
  TerminalWriter writer(ScreenRows, ScreenColumns);
  // From the unknown state: reset (bold, underline, ...), then all parts.
  EXPECT_EQ(writer.Render(screen).substr(0, 13), "\x1b[H\x1b[0;97;41m");
  // Puts a known colour in effect, with blink off, before the steps start.
  screen.Fill(Cell{' ', DefaultAttribute});
  writer.Render(screen);

  struct Step {
    std::uint8_t attribute;
    std::string expected;  // the bytes for one cell written at the cursor
  };
  // Each expectation depends on the step before: 0x4E to 0x1E keeps foreground 14 and changes only
  // the background, so just 44 is sent.
  const std::vector<Step> steps = {
      {0x4F, "\x1b[97;41mX"},  // white on red
      {0x4E, "\x1b[93mX"},     // yellow: the foreground only
      {0x1E, "\x1b[44mX"},     // blue background
      {0x9E, "\x1b[5mX"},      // blink on
      {0x07, "\x1b[37;40;25mX"},
  };
  int column = 1;
  for (const Step& step : steps) {
    screen.At(1, column) = Cell{'X', step.attribute};
    screen.cursorColumn = ++column;  // the cursor rests after the cell: no move is needed
    EXPECT_EQ(writer.Render(screen), step.expected) << int(step.attribute);
  }
}

// Random edits rendered one after another must keep the terminal equal to the buffer,
// on a full-size terminal and on a smaller one that shows only part of the screen.
TEST(TerminalWriterTest, RandomUpdatesKeepTheTerminalInStep) {
  struct Size {
    int rows, columns;
  };
  for (const Size size : {Size{25, 80}, Size{30, 100}, Size{10, 40}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    // A fixed seed per size, such as 25080 for 25x80, makes a failure repeatable.
    std::mt19937 random(size.rows * 1000 + size.columns);
    ScreenBuffer screen = testing::SampleWaitingScreen();
    TerminalWriter writer(size.rows, size.columns);
    ModelTerminal terminal(size.rows, size.columns);
    for (int round = 0; round < 60; ++round) {
      // Zero edits can occur, and then the round tests a cursor move alone.
      const int edits = static_cast<int>(random() % 20);
      for (int edit = 0; edit < edits; ++edit) {
        const int row = 1 + static_cast<int>(random() % ScreenRows);
        const int column = 1 + static_cast<int>(random() % ScreenColumns);
        const int length = 1 + static_cast<int>(random() % 12);
        // About three edits in four share 0x17, which mixes unchanged colours with random ones.
        const auto attribute = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0x17);
        // Clips the run at the right edge: column 78 with length 5 writes 78 to 80.
        for (int at = column; at < std::min(column + length, ScreenColumns + 1); ++at) {
          screen.At(row, at) = Cell{static_cast<std::uint8_t>(random()), attribute};
        }
      }
      screen.cursorRow = 1 + static_cast<int>(random() % ScreenRows);
      screen.cursorColumn = 1 + static_cast<int>(random() % ScreenColumns);
      terminal.Apply(writer.Render(screen));
      ExpectShows(terminal, screen, size.rows, size.columns);
      // A fatal failure in a helper ends only that helper; without this stop, every later round
      // would fail again on the same difference.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vigilor
