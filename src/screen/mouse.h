// The mouse driver: reset, show and hide with the driver's visibility counter, and the button
// state. On the host the driver is the terminal's mouse reporting.
#pragma once

#include "platform/keyboard.h"

namespace vigilor {

class Mouse {
 public:
  explicit Mouse(Keyboard& keyboard) : keyboard_(keyboard) {}

  void ResetMouse();
  void ShowMousePointer();
  void HideMousePointer();
  // Row 1-25 and column 1-80 under the pointer; buttons true while pressed. Without a driver
  // 1, 1, released, released.
  void ReadMouse(int& row, int& column, bool& left, bool& right);

  bool MouseTested() const { return tested_; }
  bool MousePresent() const { return present_; }
  bool PointerVisible() const { return visibility_ == 0; }

 private:
  void TestPresence();

  Keyboard& keyboard_;
  bool tested_ = false;
  bool present_ = false;
  int visibility_ = -1;
};

}  // namespace vigilor
