#include "screen/mouse.h"

#include <algorithm>

#include "terminal/screen_buffer.h"

namespace vigilor {

void Mouse::TestPresence() {
  present_ = keyboard_.MousePresent();
  tested_ = true;
}

void Mouse::ResetMouse() {
  if (!tested_) TestPresence();
  if (present_) visibility_ = -1;
}

void Mouse::ShowMousePointer() {
  // As the driver does, the counter never rises above 0: a show of a visible pointer is not
  // banked against a later hide.
  if (present_ && visibility_ < 0) ++visibility_;
}

void Mouse::HideMousePointer() {
  if (present_) --visibility_;
}

void Mouse::ReadMouse(int& row, int& column, bool& left, bool& right) {
  if (!tested_) TestPresence();
  if (!present_) {
    row = 1;
    column = 1;
    left = false;
    right = false;
    return;
  }
  // Reports waiting on the input stream update the button state only when they are read.
  keyboard_.PumpInput();
  const MouseState state = keyboard_.Mouse();
  // The driver keeps the pointer on the screen; a terminal larger than it reports cells beyond.
  row = std::clamp(state.row, 1, ScreenRows);
  column = std::clamp(state.column, 1, ScreenColumns);
  left = state.left;
  right = state.right;
}

}  // namespace vigilor
