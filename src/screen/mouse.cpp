#include "screen/mouse.h"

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
  if (present_) ++visibility_;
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
  row = state.row;
  column = state.column;
  left = state.left;
  right = state.right;
}

}  // namespace vigilor
