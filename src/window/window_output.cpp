#include <algorithm>
#include <cstddef>

#include "window/window_table.h"

namespace vigilor {

namespace {

constexpr std::size_t SeparatorLine = 10;  // character 11 of a border string
constexpr char PlainSeparator = '\xC4';

int Width(const WindowRecord& record) {
  return record.right - record.left + 1;
}
int Height(const WindowRecord& record) {
  return record.bottom - record.top + 1;
}

// Cells from the cursor to the right interior edge; none once the line is full.
std::size_t Remaining(const WindowRecord& record) {
  return static_cast<std::size_t>(std::max(0, Width(record) - record.cursorColumn + 1));
}

// Writes at a window position (row 0 and height + 1 are the frame lines) in the text colours.
void WriteAt(Console& console, Mouse& mouse, const WindowRecord& record, int row, int column,
             std::string_view text) {
  const HiddenPointer hidden(mouse);
  console.SetColours(record.textForeground, record.textBackground);
  console.MoveCursor(record.top + row - 1, record.left + column - 1);
  console.WriteText(text);
}

void CursorAfterText(WindowRecord& record, std::size_t length) {
  const int column = record.cursorColumn + static_cast<int>(std::min<std::size_t>(length, 0x7FFF));
  record.cursorColumn = static_cast<std::int16_t>(std::min(column, Width(record) + 1));
}

// Screen column nearest to the centring position, a half going to the even neighbour.
int CentredColumn(const WindowRecord& record, int length) {
  const int twiceStart = 2 * ((record.left - 1) + (Width(record) + 1) / 2) - length;
  if (twiceStart % 2 == 0) return twiceStart / 2;
  const int below = (twiceStart - 1) / 2;
  return below % 2 == 0 ? below : below + 1;
}

// A text shorter than the interior centred on the cursor row; a longer one from the left
// interior column, cut to the width. The cursor column plays no part.
void WriteCentred(Console& console, Mouse& mouse, const WindowRecord& record,
                  std::string_view text) {
  const int width = Width(record);
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFF));
  if (length < width) {
    WriteAt(console, mouse, record, record.cursorRow,
            CentredColumn(record, length) - record.left + 1, text);
  } else {
    WriteAt(console, mouse, record, record.cursorRow, 1,
            text.substr(0, static_cast<std::size_t>(width)));
  }
}

}  // namespace

void WindowToolkit::SetWindowCursor(int row, int column) {
  if (currentWindow_ < 1) return;
  WindowRecord& record = table_[currentWindow_ - 1];
  record.cursorRow = static_cast<std::int16_t>(row);
  record.cursorColumn = static_cast<std::int16_t>(column);
}

void WindowToolkit::SetWindowColours(int foreground, int background) {
  if (currentWindow_ < 1) return;
  WindowRecord& record = table_[currentWindow_ - 1];
  record.textForeground = static_cast<std::int16_t>(foreground);
  record.textBackground = static_cast<std::int16_t>(background);
}

void WindowToolkit::PrintInWindow(int mode, std::string_view text) {
  if (currentWindow_ < 1) return;
  WindowRecord& record = table_[currentWindow_ - 1];
  switch (mode) {
    case PrintModes::Line:
    case PrintModes::LineStay:
      PrintLine(record, mode, text);
      return;
    case PrintModes::CharacterWrap:
    case PrintModes::CharacterWrapStay:
      PrintCharacterWrap(record, mode, text);
      return;
    case PrintModes::WordWrap:
    case PrintModes::WordWrapStay:
      PrintWordWrap(record, mode, text);
      return;
    case PrintModes::Centred:
      PrintCentred(record, text);
      return;
    default:
      return;
  }
}

void WindowToolkit::WriteAtCursor(const WindowRecord& record, std::string_view text) {
  WriteAt(console_, mouse_, record, record.cursorRow, record.cursorColumn, text);
}

void WindowToolkit::NextRow(WindowRecord& record, NextRowColumn column) {
  ++record.cursorRow;
  if (column == NextRowColumn::First) record.cursorColumn = 1;
  if (record.cursorRow > Height(record)) {
    ScrollWindowUp(1);
    record.cursorRow = static_cast<std::int16_t>(Height(record));
  }
}

void WindowToolkit::FinishPrint(WindowRecord& record, int mode, NextRowColumn column,
                                std::size_t length) {
  if (mode < 0) {
    CursorAfterText(record, length);
  } else {
    NextRow(record, column);
  }
}

// The text up to the right edge; the rest is cut.
void WindowToolkit::PrintLine(WindowRecord& record, int mode, std::string_view text) {
  WriteAtCursor(record, text.substr(0, Remaining(record)));
  FinishPrint(record, mode, NextRowColumn::First, text.size());
}

// The text cut at the right edge and carried on at the start of the next rows.
void WindowToolkit::PrintCharacterWrap(WindowRecord& record, int mode, std::string_view text) {
  while (true) {
    const std::size_t remaining = Remaining(record);
    WriteAtCursor(record, text.substr(0, remaining));
    if (text.size() <= remaining) break;
    text.remove_prefix(remaining);
    NextRow(record, NextRowColumn::First);
  }
  FinishPrint(record, mode, NextRowColumn::Kept, text.size());
}

// The text broken after the last blank that fits; the blanks at a break are dropped.
void WindowToolkit::PrintWordWrap(WindowRecord& record, int mode, std::string_view text) {
  while (true) {
    const std::size_t remaining = Remaining(record);
    if (text.size() <= remaining) {
      WriteAtCursor(record, text);
      FinishPrint(record, mode, NextRowColumn::Kept, text.size());
      return;
    }
    // The break must lie within the cells left: a word that would end in the last column but
    // is followed by a blank still moves down.
    const std::size_t blank = text.substr(0, remaining).rfind(' ');
    const std::size_t cut = blank == std::string_view::npos ? remaining : blank + 1;
    WriteAtCursor(record, text.substr(0, cut));
    text.remove_prefix(cut);
    const std::size_t nextWord = text.find_first_not_of(' ');
    text = nextWord == std::string_view::npos ? std::string_view{} : text.substr(nextWord);
    NextRow(record, NextRowColumn::First);
    if (text.empty()) return;
  }
}

// The text centred in the interior width on the cursor's row (cut to the width), then the
// next row.
void WindowToolkit::PrintCentred(WindowRecord& record, std::string_view text) {
  WriteCentred(console_, mouse_, record, text);
  NextRow(record, NextRowColumn::First);
}

void WindowToolkit::PrintCentredInPlace(std::string_view text) {
  if (currentWindow_ < 1) return;
  WriteCentred(console_, mouse_, table_[currentWindow_ - 1], text);
}

void WindowToolkit::DrawWindowSeparator(int row) {
  if (currentWindow_ < 1) return;
  const WindowRecord& record = table_[currentWindow_ - 1];
  if (row < 1 || row > Height(record)) return;
  const std::string_view border = BorderString(record.style);
  const auto width = static_cast<std::size_t>(Width(record));
  const std::string line = border[SeparatorLine] != ' '
                               ? border[SeparatorLine - 1] +
                                     std::string(width, border[SeparatorLine]) +
                                     border[SeparatorLine + 1]
                               : std::string(width + 2, PlainSeparator);

  const HiddenPointer hidden(mouse_);
  console_.SetColours(record.frameForeground, record.frameBackground);
  console_.MoveCursor(record.top + row - 1, record.left - 1);
  console_.WriteText(line);
}

void WindowToolkit::ScrollWindowUp(int count) {
  if (currentWindow_ < 1) return;
  const WindowRecord& record = table_[currentWindow_ - 1];
  const HiddenPointer hidden(mouse_);
  ScrollRect(console_.Screen(), record.top, record.left, record.bottom, record.right, count,
             record.frameBackground);
}

}  // namespace vigilor
