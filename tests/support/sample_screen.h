// A typical waiting screen as the terminal writer sees it: a blue screen, a framed window with
// a status line, a counter field (row 13, columns 15-23, white on red) and a key hint on row 25.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/screen_buffer.h"

namespace vigilor::testing {

inline constexpr int CounterRow = 13;
inline constexpr int CounterColumn = 15;
inline constexpr std::uint8_t CounterAttribute = 0x4F;

inline void WriteCells(ScreenBuffer& screen, int row, int column, const std::string& text,
                       std::uint8_t attribute) {
  for (const char character : text) {
    screen.At(row, column++) = Cell{static_cast<std::uint8_t>(character), attribute};
  }
}

inline ScreenBuffer SampleWaitingScreen() {
  ScreenBuffer screen;
  screen.Fill(Cell{' ', 0x17});
  WriteCells(screen, 8, 10,
             "\xc9\xcd\xb5 Waiting for node 3 \xc6" + std::string(37, '\xcd') + "\xbb", 0x1F);
  for (int row = 9; row <= 16; ++row) {
    WriteCells(screen, row, 10, "\xba" + std::string(58, ' ') + "\xba", 0x1F);
    WriteCells(screen, row, 70, "\xdb\xdb", 0x08);
  }
  WriteCells(screen, 17, 10, "\xc8" + std::string(58, '\xcd') + "\xbc", 0x1F);
  WriteCells(screen, 10, 13, "Node status:", 0x1F);
  WriteCells(screen, 10, 26, "Available for calls", 0x1E);
  WriteCells(screen, 12, 13, "Maximum wait:", 0x1F);
  WriteCells(screen, 12, 27, " 600", 0x1E);
  WriteCells(screen, CounterRow, CounterColumn, "   15    ", CounterAttribute);
  WriteCells(screen, 25, 1, " Press any key to abort the wait" + std::string(48, ' '), 0x70);
  screen.cursorRow = 25;
  screen.cursorColumn = 1;
  return screen;
}

}  // namespace vigilor::testing
