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
  // Each row is marked written once, for all the characters that land on it.
  std::span<Cell> row;
  int rowNumber = 0;
  for (const char character : text) {
    if (screen_.cursorRow != rowNumber) {
      rowNumber = screen_.cursorRow;
      row = screen_.WritableRow(rowNumber);
    }
    row[static_cast<std::size_t>(screen_.cursorColumn - 1)] = {static_cast<std::uint8_t>(character),
                                                               attribute_};
    if (screen_.cursorColumn < ScreenColumns) {
      ++screen_.cursorColumn;
    } else if (screen_.cursorRow < ScreenRows) {
      // The last row never scrolls from a full line: the cursor stays in column 80.
      ++screen_.cursorRow;
      screen_.cursorColumn = 1;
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
