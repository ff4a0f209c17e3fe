// A window toolkit over a fake host's keyboard and mouse, on a screen filled with a pattern
// that shows any cell a window failed to restore.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "screen/mouse.h"
#include "support/fake_host.h"
#include "support/screen_text.h"
#include "window/window_table.h"

namespace vigilor::testing {

// The waiting-screen look: black on white text, red frame on white, white title.
inline WindowLayout Layout(int handle, int top, int left, int bottom, int right,
                           std::string_view title = {}) {
  WindowLayout layout;
  layout.handle = handle;
  layout.top = top;
  layout.left = left;
  layout.bottom = bottom;
  layout.right = right;
  layout.title = title;
  return layout;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillPattern(screen);
    mouse.ResetMouse();
    mouse.ShowMousePointer();
    windows.InitWindows();
  }
  void TearDown() override {
    EXPECT_TRUE(mouse.PointerVisible()) << "a hide was not balanced by a show";
  }

  static void FillPattern(ScreenBuffer& target) {
    for (int row = 1; row <= ScreenRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        target.At(row, column) = {static_cast<std::uint8_t>('a' + (row * 3 + column) % 26),
                                  static_cast<std::uint8_t>(0x02)};
      }
    }
  }

  std::string Row(int row) const { return RowText(screen, row); }
  std::string Cells(int row, int first, int last) const {
    return CellsText(screen, row, first, last);
  }
  // Attributes of columns first..last of a row, two hex digits a cell.
  std::string Attributes(int row, int first, int last) const {
    return CellsAttributes(screen, row, first, last);
  }
  const WindowRecord& Current() const { return windows.Record(windows.CurrentWindow()); }

  FakeHost host;
  Keyboard keyboard{host};
  Mouse mouse{keyboard};
  ScreenBuffer screen;
  Console console{screen};
  WindowToolkit windows{console, mouse};
};

}  // namespace vigilor::testing
