/*
 * Builds each row's text up to its last cell that is neither space nor 0, noting the first and
 * last such rows, then joins that range.
 */
#include "terminal/plain_screen_text.h"

#include <vector>

#include "terminal/cp437.h"

namespace vigilor {

std::string PlainScreenText(const ScreenBuffer& screen) {
  std::vector<std::string> rows;
  int firstText = 0;
  int lastText = 0;
  for (int row = 1; row <= ScreenRows; ++row) {
    int lastColumn = 0;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const std::uint8_t character = screen.At(row, column).character;
      if (character != ' ' && character != 0) lastColumn = column;
    }
    std::string text;
    for (int column = 1; column <= lastColumn; ++column) {
      text += Cp437Glyph(screen.At(row, column).character);
    }
    if (lastColumn > 0) {
      if (firstText == 0) firstText = row;
      lastText = row;
    }
    rows.push_back(std::move(text));
  }
  std::string out;
  // On a blank screen firstText stays 0, so the row >= 1 test yields empty text instead of reading
  // rows[-1].
  for (int row = firstText; row >= 1 && row <= lastText; ++row) out += rows[row - 1] + "\n";
  return out;
}

}  // namespace vigilor
