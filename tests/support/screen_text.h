// Renders the cell buffer as text rows (CP437 bytes as they stand) for screen comparisons.
#pragma once

#include <string>
#include <vector>

#include "terminal/screen_buffer.h"

namespace vigilor::testing {

// A frame line of the given inner width: its two ends and the fill between, as CP437 bytes.
// Built by appending: g++ 12's -Wrestrict misreads literal + string in optimised builds.
inline std::string FrameLine(char left, int width, char fill, char right) {
  std::string line(1, left);
  return line.append(static_cast<std::size_t>(width), fill).append(1, right);
}

// Row r (1-25) as 80 characters.
inline std::string RowText(const ScreenBuffer& screen, int row) {
  std::string text;
  for (int column = 1; column <= ScreenColumns; ++column) {
    text += static_cast<char>(screen.At(row, column).character);
  }
  return text;
}

// Columns first..last of a row.
inline std::string CellsText(const ScreenBuffer& screen, int row, int first, int last) {
  return RowText(screen, row).substr(first - 1, last - first + 1);
}

// The attributes of a row as two hex digits a cell, for checks of colour.
inline std::string RowAttributes(const ScreenBuffer& screen, int row) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int column = 1; column <= ScreenColumns; ++column) {
    const auto attribute = screen.At(row, column).attribute;
    text += digits[attribute >> 4];
    text += digits[attribute & 0x0F];
  }
  return text;
}

// The attributes of columns first..last of a row, two hex digits a cell.
inline std::string CellsAttributes(const ScreenBuffer& screen, int row, int first, int last) {
  const auto start = static_cast<std::size_t>(first) - 1;
  const auto count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  return RowAttributes(screen, row).substr(2 * start, 2 * count);
}

inline std::vector<std::string> ScreenRowsText(const ScreenBuffer& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenRows; ++row) rows.push_back(RowText(screen, row));
  return rows;
}

}  // namespace vigilor::testing
