// The screen buffer mirrored into the console's cell grid: the top-left 80 x 25 cells of the
// visible window, the changed cells of each row written as one rectangle, and the console
// cursor kept at the program's cursor. Only the rows written since the last look are compared,
// and the window's place is asked only when it can have changed: at the first draw, after a
// change of the console's size and after a write that failed.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "terminal/screen_buffer.h"

namespace vigilor::windows {

class ConsoleMirror {
 public:
  explicit ConsoleMirror(HANDLE output) : output_(output) {}

  // Brings the console up to date with the screen; writes nothing when it shows it already.
  void Show(const ScreenBuffer& screen);
  // The console's size changed (a WINDOW_BUFFER_SIZE_EVENT), or nothing would tell of it: the
  // next draw asks where the window is.
  void WindowMayHaveChanged() { windowLooked_ = false; }
  // Where the visible window starts in the console buffer (for mouse positions).
  SHORT WindowTop() const { return window_.Top; }
  SHORT WindowLeft() const { return window_.Left; }

 private:
  // Writes the cells of the row that the console does not show yet; false when it failed.
  bool ShowRow(const ScreenBuffer& screen, int row, int columns);

  HANDLE output_;
  SMALL_RECT window_{};
  std::array<Cell, ScreenRows * ScreenColumns> shown_{};
  std::array<std::uint64_t, ScreenRows> shownWrites_{};  // ScreenBuffer::rowWrites as shown
  bool known_ = false;
  bool windowLooked_ = false;  // window_ is where the window is
  COORD cursor_{-1, -1};
};

}  // namespace vigilor::windows
