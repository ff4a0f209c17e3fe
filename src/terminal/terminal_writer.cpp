#include "terminal/terminal_writer.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "terminal/cp437.h"

namespace vigilor {
namespace {

// The PC's colour order (blue before red) mapped onto the terminal's SGR colour numbers.
constexpr auto ForegroundCodes =
    std::to_array({30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97});
constexpr auto BackgroundCodes = std::to_array({40, 44, 42, 46, 41, 45, 43, 47});
// Indexed by an attribute's four foreground bits and three background bits.
static_assert(ForegroundCodes.size() == 16 && BackgroundCodes.size() == 8);
constexpr int BlinkOn = 5;
constexpr int BlinkOff = 25;
// Unchanged cells are rewritten instead of a move only for short gaps.
constexpr int LongestRewrite = 6;

int Foreground(int attribute) {
  return ForegroundCodes[attribute & 0x0F];
}
int Background(int attribute) {
  return BackgroundCodes[(attribute >> 4) & 0x07];
}
bool Blinks(int attribute) {
  return (attribute & 0x80) != 0;
}

// Cursor moves are weighed by their lengths and only the one chosen is written: a step's
// moves then cost no strings of their own.
int Digits(int value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

void AppendNumber(std::string& out, int value) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// "ESC [ count final", the count left out when it is 1.
int SequenceLength(int count) {
  return 3 + (count != 1 ? Digits(count) : 0);
}

void AppendSequence(std::string& out, int count, char final) {
  out.append("\x1b[", 2);
  if (count != 1) AppendNumber(out, count);
  out.push_back(final);
}

int AbsoluteMoveLength(int row, int column) {
  return 3 + (row != 1 || column != 1 ? Digits(row) : 0) + (column != 1 ? 1 + Digits(column) : 0);
}

void AppendAbsoluteMove(std::string& out, int row, int column) {
  out.append("\x1b[", 2);
  if (row != 1 || column != 1) AppendNumber(out, row);
  if (column != 1) {
    out.push_back(';');
    AppendNumber(out, column);
  }
  out.push_back('H');
}

// A move along the row from a known column, or from an unknown one (Unknown) by way of the
// row's start; the relative move wins a tie.
struct HorizontalMove {
  HorizontalMove(int columnNow, int column) : from(columnNow), to(column) {
    if (from == to) return;
    const int fromStart = 1 + (to != 1 ? SequenceLength(to - 1) : 0);
    length = fromStart;
    if (from == 0) return;
    const int relative = SequenceLength(to > from ? to - from : from - to);
    if (relative <= fromStart) {
      relativeMove = true;
      length = relative;
    }
  }
  void AppendTo(std::string& out) const {
    if (from == to) return;
    if (relativeMove) {
      if (to > from) {
        AppendSequence(out, to - from, 'C');
      } else {
        AppendSequence(out, from - to, 'D');
      }
      return;
    }
    out.push_back('\r');
    if (to != 1) AppendSequence(out, to - 1, 'C');
  }

  int from;
  int to;
  bool relativeMove = false;
  int length = 0;
};

}  // namespace

TerminalWriter::TerminalWriter(int rows, int columns) {
  Resize(rows, columns);
}

void TerminalWriter::Resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  Forget();
}

void TerminalWriter::Forget() {
  cellsKnown_ = false;
  cursorRow_ = Unknown;
  cursorColumn_ = Unknown;
  attribute_ = -1;
}

std::string TerminalWriter::Render(const ScreenBuffer& screen) {
  std::string out;
  RenderInto(screen, out);
  return out;
}

void TerminalWriter::RenderInto(const ScreenBuffer& screen, std::string& out) {
  out.clear();
  const int rows = std::min(rows_, ScreenRows);
  const int columns = std::min(columns_, ScreenColumns);
  for (int row = 1; row <= rows; ++row) {
    // A row not written since it was last shown is as the terminal shows it.
    const auto rowIndex = static_cast<std::size_t>(row - 1);
    if (cellsKnown_ && shownWrites_[rowIndex] == screen.rowWrites[rowIndex]) continue;
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (cellsKnown_ && shown_[ScreenBuffer::Index(row, column)] == cell) continue;
      MoveTo(out, screen, row, column);
      SetAttribute(out, cell.attribute);
      Put(out, cell, row, column);
    }
    shownWrites_[rowIndex] = screen.rowWrites[rowIndex];
  }
  cellsKnown_ = true;
  MoveTo(out, screen, std::clamp(screen.cursorRow, 1, rows),
         std::clamp(screen.cursorColumn, 1, columns));
}

void TerminalWriter::MoveTo(std::string& out, const ScreenBuffer& screen, int row, int column) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  if (cursorRow_ == Unknown) {
    AppendAbsoluteMove(out, row, column);
    cursorRow_ = row;
    cursorColumn_ = column;
    return;
  }
  const int rowsDown = row - cursorRow_;
  const int rowsMoved = rowsDown > 0 ? rowsDown : -rowsDown;
  // Line feeds move down without scrolling here: the target row is on the terminal.
  const bool lineFeeds = rowsDown > 0 && rowsDown <= 2;
  const int vertical = lineFeeds ? 1 + rowsDown : rowsDown != 0 ? SequenceLength(rowsMoved) : 0;
  const HorizontalMove horizontal(lineFeeds ? 1 : cursorColumn_, column);
  const int absolute = AbsoluteMoveLength(row, column);
  const bool relative = vertical + horizontal.length < absolute;
  // On the same row, a short run of unchanged cells in the current colours can be written
  // again for fewer bytes than a move.
  if (rowsDown == 0 && cursorColumn_ != Unknown && column > cursorColumn_ &&
      column - cursorColumn_ <= LongestRewrite &&
      RewriteFits(screen, row, column, relative ? vertical + horizontal.length : absolute)) {
    for (int between = cursorColumn_; between < column; ++between) {
      out += Cp437Glyph(screen.At(row, between).character);
    }
    cursorColumn_ = column;
    return;
  }
  if (!relative) {
    AppendAbsoluteMove(out, row, column);
  } else {
    if (lineFeeds) {
      out.push_back('\r');
      out.append(static_cast<std::size_t>(rowsDown), '\n');
    } else if (rowsDown != 0) {
      AppendSequence(out, rowsMoved, rowsDown > 0 ? 'B' : 'A');
    }
    horizontal.AppendTo(out);
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

// Whether the cells from the cursor up to column are all in the current colours and their
// glyphs take fewer bytes than the move would.
bool TerminalWriter::RewriteFits(const ScreenBuffer& screen, int row, int column,
                                 int moveLength) const {
  int length = 0;
  for (int between = cursorColumn_; between < column; ++between) {
    const Cell& cell = screen.At(row, between);
    if (cell.attribute != attribute_) return false;
    length += static_cast<int>(Cp437Glyph(cell.character).size());
  }
  return length < moveLength;
}

void TerminalWriter::SetAttribute(std::string& out, std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  std::string codes;
  const auto add = [&codes](int code) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(code);
  };
  if (attribute_ < 0) {
    // From an unknown state: reset everything (bold, underline, ...) and set all three parts.
    add(0);
    add(Foreground(attribute));
    add(Background(attribute));
    if (Blinks(attribute)) add(BlinkOn);
  } else {
    if (Foreground(attribute) != Foreground(attribute_)) add(Foreground(attribute));
    if (Background(attribute) != Background(attribute_)) add(Background(attribute));
    if (Blinks(attribute) != Blinks(attribute_)) add(Blinks(attribute) ? BlinkOn : BlinkOff);
  }
  out += "\x1b[" + codes + "m";
  attribute_ = attribute;
}

void TerminalWriter::Put(std::string& out, const Cell& cell, int row, int column) {
  out += Cp437Glyph(cell.character);
  shown_[ScreenBuffer::Index(row, column)] = cell;
  // With auto-wrap off the cursor stays in the last column; terminals differ in how they
  // mark that, so the column counts as unknown there.
  cursorColumn_ = column < columns_ ? column + 1 : Unknown;
}

}  // namespace vigilor
