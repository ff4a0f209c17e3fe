// The mouse driver: reset, show and hide with the driver's visibility counter, and the button
// state. On the host the driver is the terminal's mouse reporting.
#pragma once

#include "dos/keyboard.h"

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

// Hides the pointer for the lifetime of a screen write and shows it again afterwards, so that
// every hide is balanced by a show.
class HiddenPointer {
 public:
  explicit HiddenPointer(Mouse& mouse) : mouse_(mouse) { mouse_.HideMousePointer(); }
  ~HiddenPointer() { mouse_.ShowMousePointer(); }
  HiddenPointer(const HiddenPointer&) = delete;
  HiddenPointer& operator=(const HiddenPointer&) = delete;

 private:
  Mouse& mouse_;
};

}  // namespace vigilor
