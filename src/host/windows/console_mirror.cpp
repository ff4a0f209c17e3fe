#include "host/windows/console_mirror.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace vigilor::windows {
namespace {

bool SameWindow(const SMALL_RECT& a, const SMALL_RECT& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// The PC and console attribute layouts are the same; consoles do not blink, so bit 7 goes.
WORD ConsoleAttribute(std::uint8_t attribute) {
  return static_cast<WORD>(attribute & 0x7F);
}

}  // namespace

void ConsoleMirror::Show(const ScreenBuffer& screen) {
  if (!windowLooked_) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return;
    windowLooked_ = true;
    if (!SameWindow(info.srWindow, window_)) {
      // A moved or resized window shows other cells: all is drawn again.
      window_ = info.srWindow;
      known_ = false;
      cursor_ = {-1, -1};
    }
  }
  const int rows = std::min(ScreenRows, window_.Bottom - window_.Top + 1);
  const int columns = std::min(ScreenColumns, window_.Right - window_.Left + 1);
  if (rows <= 0 || columns <= 0) return;
  for (int row = 1; row <= rows; ++row) {
    // A row not written since it was last shown is as the console shows it.
    const auto rowIndex = static_cast<std::size_t>(row - 1);
    if (known_ && shownWrites_[rowIndex] == screen.rowWrites[rowIndex]) continue;
    if (ShowRow(screen, row, columns)) {
      shownWrites_[rowIndex] = screen.rowWrites[rowIndex];
    } else {
      windowLooked_ = false;  // perhaps the window is no longer where it was
    }
  }
  known_ = true;
  const COORD cursor{
      static_cast<SHORT>(window_.Left + std::clamp(screen.cursorColumn, 1, columns) - 1),
      static_cast<SHORT>(window_.Top + std::clamp(screen.cursorRow, 1, rows) - 1)};
  if (cursor.X != cursor_.X || cursor.Y != cursor_.Y) {
    if (SetConsoleCursorPosition(output_, cursor)) cursor_ = cursor;
  }
}

bool ConsoleMirror::ShowRow(const ScreenBuffer& screen, int row, int columns) {
  const auto shown = shown_.begin() + ScreenBuffer::Index(row, 1);
  const auto source = screen.cells.begin() + ScreenBuffer::Index(row, 1);
  // Only the cells from the first that differs to the last, as one rectangle: a counter's
  // change is a few cells, not a row.
  int from = 0;
  int to = columns;
  if (known_) {
    const auto [sourceAt, shownAt] = std::mismatch(source, source + columns, shown);
    if (sourceAt == source + columns) return true;
    from = static_cast<int>(sourceAt - source);
    while (source[to - 1] == shown[to - 1]) --to;
  }
  std::array<CHAR_INFO, ScreenColumns> cells{};
  for (int column = from; column < to; ++column) {
    const Cell& cell = source[column];
    cells[column - from].Char.UnicodeChar = static_cast<WCHAR>(Cp437CodePoint(cell.character));
    cells[column - from].Attributes = ConsoleAttribute(cell.attribute);
  }
  const auto top = static_cast<SHORT>(window_.Top + row - 1);
  SMALL_RECT target{static_cast<SHORT>(window_.Left + from), top,
                    static_cast<SHORT>(window_.Left + to - 1), top};
  if (!WriteConsoleOutputW(output_, cells.data(), COORD{static_cast<SHORT>(to - from), 1},
                           COORD{0, 0}, &target)) {
    return false;
  }
  std::copy(source + from, source + to, shown + from);
  return true;
}

}  // namespace vigilor::windows
