// The text screen: 25 rows of 80 cells, each a code page 437 character and an attribute byte,
// plus the hardware cursor. It stands in for the PC's screen memory; the terminal mirrors it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vigilor {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
inline constexpr std::uint8_t DefaultAttribute = 0x07;

// Foreground 0-31 (16-31 blinking colour n-16), background 0-7.
constexpr std::uint8_t MakeAttribute(int foreground, int background) {
  const int blink = (foreground & 0x10) != 0 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background & 0x07) << 4) | (foreground & 0x0F));
}

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = DefaultAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenBuffer {
  // Row-major, row 1 first, exactly as screen memory is laid out.
  std::array<Cell, ScreenRows * ScreenColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  // For each row the number of the last write that may have changed it, numbered across all
  // buffers: a mirror compares only the rows whose number moved since it looked, and a copy
  // of a buffer carries the numbers of its content. 0 for a row never written. Read freely;
  // write through At, WritableRow or Fill, which mark the rows written.
  std::array<std::uint64_t, ScreenRows> rowWrites{};

  // 1-based; callers keep row and column on the screen. The writable one marks the row.
  Cell& At(int row, int column) {
    MarkRowWritten(row);
    return cells[Index(row, column)];
  }
  const Cell& At(int row, int column) const { return cells[Index(row, column)]; }
  // The row's cells, column c at [c - 1], marked once for all the writes a caller makes there.
  std::span<Cell> WritableRow(int row) {
    MarkRowWritten(row);
    return std::span<Cell>(cells).subspan(static_cast<std::size_t>(Index(row, 1)), ScreenColumns);
  }

  void Fill(Cell cell) {
    cells.fill(cell);
    MarkAllWritten();
  }
  void MarkRowWritten(int row) { rowWrites[static_cast<std::size_t>(row - 1)] = ++writeCount; }
  void MarkAllWritten() { rowWrites.fill(++writeCount); }

  static constexpr int Index(int row, int column) {
    return (row - 1) * ScreenColumns + (column - 1);
  }

 private:
  inline static std::uint64_t writeCount = 0;
};

}  // namespace vigilor
