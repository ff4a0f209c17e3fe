// The console: colours, cursor and text output onto the screen buffer, with the PC's wrap and
// scroll rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/screen_buffer.h"

namespace vigilor {

enum class LineEnd { No, Yes };

class Console {
 public:
  explicit Console(ScreenBuffer& screen) : screen_(screen) {}

  void SetColours(int foreground, int background);
  void MoveCursor(int row, int column);
  // Every byte is placed as a glyph; only WriteLine ends a line.
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);
  void WriteNumber(int number, LineEnd lineEnd);
  void ClearScreen();
  void SetScreenRows(int rows);

  std::uint8_t CurrentAttribute() const { return attribute_; }
  int CursorRow() const { return screen_.cursorRow; }
  int CursorColumn() const { return screen_.cursorColumn; }
  ScreenBuffer& Screen() { return screen_; }
  const ScreenBuffer& Screen() const { return screen_; }

 private:
  void NewLine();
  void ScrollScreenUp();

  ScreenBuffer& screen_;
  std::uint8_t attribute_ = DefaultAttribute;
};

}  // namespace vigilor
