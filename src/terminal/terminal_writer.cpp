#include "terminal/terminal_writer.h"

#include <algorithm>
#include <array>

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

std::string Sequence(int count, char final) {
  std::string text = "\x1b[";
  if (count != 1) text += std::to_string(count);
  text += final;
  return text;
}

std::string AbsoluteMove(int row, int column) {
  std::string text = "\x1b[";
  if (row != 1 || column != 1) text += std::to_string(row);
  if (column != 1) text.append(1, ';').append(std::to_string(column));
  return text.append(1, 'H');
}

// From a known column on the same row; columnNow is Unknown when only the row is known.
std::string HorizontalMove(int columnNow, int column) {
  if (columnNow == column) return {};
  std::string fromStart(1, '\r');
  if (column != 1) fromStart.append(Sequence(column - 1, 'C'));
  if (columnNow == 0) return fromStart;
  const std::string relative =
      column > columnNow ? Sequence(column - columnNow, 'C') : Sequence(columnNow - column, 'D');
  return relative.size() <= fromStart.size() ? relative : fromStart;
}

const std::string& Shorter(const std::string& first, const std::string& second) {
  return second.size() < first.size() ? second : first;
}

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
  std::string best = AbsoluteMove(row, column);
  if (cursorRow_ != Unknown) {
    const int rowsDown = row - cursorRow_;
    std::string vertical;
    int columnAfter = cursorColumn_;
    if (rowsDown > 0 && rowsDown <= 2) {
      // Line feeds move down without scrolling here: the target row is on the terminal.
      vertical.assign(1, '\r').append(static_cast<std::size_t>(rowsDown), '\n');
      columnAfter = 1;
    } else if (rowsDown != 0) {
      vertical = rowsDown > 0 ? Sequence(rowsDown, 'B') : Sequence(-rowsDown, 'A');
    }
    best = Shorter(best, vertical.append(HorizontalMove(columnAfter, column)));
    // On the same row, a short run of unchanged cells in the current colours can be written
    // again for fewer bytes than a move.
    if (rowsDown == 0 && cursorColumn_ != Unknown && column > cursorColumn_ &&
        column - cursorColumn_ <= LongestRewrite) {
      std::string rewrite;
      for (int between = cursorColumn_; between < column; ++between) {
        const Cell& cell = screen.At(row, between);
        if (cell.attribute != attribute_) {
          rewrite.clear();
          break;
        }
        rewrite += Cp437Glyph(cell.character);
      }
      if (!rewrite.empty() && rewrite.size() < best.size()) {
        out += rewrite;
        cursorColumn_ = column;
        return;
      }
    }
  }
  out += best;
  cursorRow_ = row;
  cursorColumn_ = column;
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
