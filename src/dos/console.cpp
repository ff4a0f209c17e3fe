#include "dos/console.h"

#include <algorithm>
#include <span>

#include "dos/conversions.h"

namespace vigilor {

void Console::SetColours(int foreground, int background) {
  attribute_ = MakeAttribute(foreground, background);
}

void Console::MoveCursor(int row, int column) {
  screen_.cursorRow = std::clamp(row, 1, ScreenRows);
  screen_.cursorColumn = std::clamp(column, 1, ScreenColumns);
}

void Console::WriteText(std::string_view text) {
  while (!text.empty()) {
    // The characters that fit on the cursor's row are written there together.
    const std::span<Cell> row = screen_.WritableRow(screen_.cursorRow);
    const auto column = static_cast<std::size_t>(screen_.cursorColumn - 1);
    const std::size_t count = std::min(text.size(), row.size() - column);
    for (std::size_t index = 0; index < count; ++index) {
      row[column + index] = {static_cast<std::uint8_t>(text[index]), attribute_};
    }
    text.remove_prefix(count);
    if (column + count < row.size()) {
      screen_.cursorColumn += static_cast<int>(count);
    } else if (screen_.cursorRow < ScreenRows) {
      ++screen_.cursorRow;
      screen_.cursorColumn = 1;
    } else {
      // The last row never scrolls from a full line: the cursor stays in column 80, and the
      // rest of the text is written there, each character over the last.
      screen_.cursorColumn = ScreenColumns;
    }
  }
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  NewLine();
}

void Console::WriteNumber(int number, LineEnd lineEnd) {
  WriteText(NumberText(static_cast<std::int32_t>(number)) + " ");
  if (lineEnd == LineEnd::Yes) NewLine();
}

void Console::ClearScreen() {
  screen_.Fill(Cell{' ', attribute_});
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
}

void Console::SetScreenRows(int /*rows*/) {
  // The host screen always has 25 rows; the columns are left as they are.
}

void Console::NewLine() {
  screen_.cursorColumn = 1;
  if (screen_.cursorRow < ScreenRows) {
    ++screen_.cursorRow;
  } else {
    ScrollScreenUp();
  }
}

void Console::ScrollScreenUp() {
  std::copy(screen_.cells.begin() + ScreenColumns, screen_.cells.end(), screen_.cells.begin());
  std::fill(screen_.cells.end() - ScreenColumns, screen_.cells.end(), Cell{' ', attribute_});
  screen_.MarkAllWritten();
}

}  // namespace vigilor
