// A model of the terminal the writer draws on, for the tests of what reaches the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/screen_buffer.h"

namespace vigilor::testing {

// A terminal with auto-wrap off that understands only what the writer may send: cursor moves,
// colours, CR, LF and UTF-8 glyphs. Anything else fails the test.
class ModelTerminal {
 public:
  // A cell nothing was drawn on keeps colours of -1, which match no entry of the SGR tables below,
  // so ExpectShows fails on any cell the writer left out.
  struct Shown {
    char32_t glyph = U'?';
    int foreground = -1;  // SGR numbers
    int background = -1;
    bool blink = false;
  };

  ModelTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  // Takes the bytes one unit at a time: a whole sequence, a control byte or a whole glyph, so each
  // call must end on a unit's boundary. A failed ASSERT returns at once and leaves the rest of the
  // bytes undrawn.
  void Apply(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == '\x1b') {
        at = Sequence(bytes, at);
      } else if (byte == '\r') {
        column_ = 1;
        ++at;
      } else if (byte == '\n') {
        // LF moves down and keeps the column. On the last row it would scroll the picture away, so
        // it fails there instead.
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

  // Rows and columns count from 1: with 80 columns, row 2 column 1 is cell 80. The index is not
  // checked.
  const Shown& At(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  int Row() const { return row_; }
  int Column() const { return column_; }

 private:
  std::size_t Sequence(const std::string& bytes, std::size_t at) {
    EXPECT_EQ(bytes.at(at + 1), '[');
    std::size_t end = at + 2;
    while (end < bytes.size() && (std::isdigit(bytes[end]) || bytes[end] == ';')) ++end;
    std::vector<int> numbers;
    std::string field;
    // The loop runs up to and including the final letter, which closes the last field: "12;40H"
    // gives 12 and 40, and a bare "H" gives one empty field, stored as -1.
    for (std::size_t index = at + 2; index <= end; ++index) {
      if (index == end || bytes[index] == ';') {
        numbers.push_back(field.empty() ? -1 : std::stoi(field));
        field.clear();
      } else {
        field += bytes[index];
      }
    }
    // A missing, empty or zero number counts as 1, so a bare "H" goes to row 1, column 1.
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
    // The cursor is not clamped as a real terminal would do it: a move past an edge is a failure.
    EXPECT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_)
        << "cursor off the terminal at " << row_ << "," << column_;
    return end + 1;
  }

  void Colour(int code) {
    // An empty field (-1) resets like 0, to light grey on black without blink.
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

  std::size_t Glyph(const std::string& bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // The lead byte gives the length, up to three bytes, and each further byte adds six bits: E2
    // 96 88 becomes 0x02, 0x96, then U+2588.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t codePoint = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (std::size_t index = 1; index < length; ++index) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes.at(at + index)) & 0x3F);
    }
    cells_[static_cast<std::size_t>((row_ - 1) * columns_ + column_ - 1)] = {codePoint, foreground_,
                                                                             background_, blink_};
    // With auto-wrap off the cursor stays in the last column, and the next glyph overwrites that
    // cell.
    if (column_ < columns_) ++column_;
    return at + length;
  }

  int rows_, columns_;
  std::vector<Shown> cells_;
  int row_ = 7;  // wherever the shell left it
  int column_ = 33;
  // Differs from the reset colours, so a glyph drawn before any colour is set shows as yellow on
  // blue.
  int foreground_ = 33, background_ = 44;
  bool blink_ = false;
};

// Indexed by the attribute's colour bits, where blue is 1 and red is 4; SGR numbers them the other
// way round, hence 34 at index 1 and 31 at index 4.
inline constexpr int ForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                          90, 94, 92, 96, 91, 95, 93, 97};
inline constexpr int BackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

inline void ExpectShows(const ModelTerminal& terminal, const ScreenBuffer& screen, int rows,
                        int columns) {
  for (int row = 1; row <= std::min(rows, ScreenRows); ++row) {
    for (int column = 1; column <= std::min(columns, ScreenColumns); ++column) {
      const Cell& cell = screen.At(row, column);
      const ModelTerminal::Shown& shown = terminal.At(row, column);
      ASSERT_EQ(shown.glyph, Cp437CodePoint(cell.character)) << row << "," << column;
      ASSERT_EQ(shown.foreground, ForegroundSgr[cell.attribute & 0x0F]) << row << "," << column;
      // Bit 7 is blink, not a bright background: 0x9E expects background 44, foreground 93 and
      // blink.
      ASSERT_EQ(shown.background, BackgroundSgr[(cell.attribute >> 4) & 7]);
      ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0);
    }
  }
  // The cursor is expected at the nearest cell of the visible part: a cursorRow of 0 means row 1.
  EXPECT_EQ(terminal.Row(), std::clamp(screen.cursorRow, 1, std::min(rows, ScreenRows)));
  EXPECT_EQ(terminal.Column(),
            std::clamp(screen.cursorColumn, 1, std::min(columns, ScreenColumns)));
}

}  // namespace vigilor::testing
