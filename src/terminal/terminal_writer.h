// What the terminal shows (cells, cursor, colours, or that it is unknown) and the bytes that
// bring it up to date with the screen buffer: only changed cells, the cheapest cursor moves and
// only the colour codes that differ.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "terminal/screen_buffer.h"

namespace vigilor {

class TerminalWriter {
 public:
  TerminalWriter() = default;
  // The terminal's size in rows and columns; the part of the screen that fits is drawn.
  TerminalWriter(int rows, int columns);

  // A new size; the terminal may have rearranged its content, so all is drawn again.
  void Resize(int rows, int columns);
  // The terminal's content is unknown (at start, after a resume): the next Render draws all.
  void Forget();
  // The bytes that make the terminal show the screen, cursor included; empty when it does.
  // Only the rows written since the last render are compared.
  std::string Render(const ScreenBuffer& screen);
  // The same into out, whose room is kept from one call to the next.
  void RenderInto(const ScreenBuffer& screen, std::string& out);

 private:
  static constexpr int Unknown = 0;

  void MoveTo(std::string& out, const ScreenBuffer& screen, int row, int column);
  bool RewriteFits(const ScreenBuffer& screen, int row, int column, int moveLength) const;
  void SetAttribute(std::string& out, std::uint8_t attribute);
  void Put(std::string& out, const Cell& cell, int row, int column);

  int rows_ = ScreenRows;
  int columns_ = ScreenColumns;
  std::array<Cell, ScreenRows * ScreenColumns> shown_{};
  std::array<std::uint64_t, ScreenRows> shownWrites_{};  // ScreenBuffer::rowWrites as shown
  bool cellsKnown_ = false;
  int cursorRow_ = Unknown;
  int cursorColumn_ = Unknown;
  int attribute_ = -1;  // -1: unknown
};

}  // namespace vigilor
