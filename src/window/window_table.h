// The text window toolkit: up to ten framed, titled, shadowed windows stacked over the screen,
// each with its own cursor and colours. Closing in any order restores what lay beneath.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "screen/mouse.h"
#include "screen/screen_rect.h"

namespace vigilor {

inline constexpr int MaxWindows = 10;

struct WindowRecord {
  std::int16_t handle = -1;  // -1 while the slot is free
  std::int16_t top = 0;      // interior rectangle, screen coordinates
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
  std::int16_t cursorRow = 1;  // relative to the interior; row 0 is the top frame line
  std::int16_t cursorColumn = 1;
  std::int16_t titleColour = 0;
  std::int16_t textForeground = 0;
  std::int16_t textBackground = 0;
  std::int16_t frameForeground = 0;
  std::int16_t frameBackground = 0;
  std::int16_t style = 0;  // BorderStyle number, negative when modal
  std::string title = std::string(15, ' ');
};

// The arguments of OpenWindow.
struct WindowLayout {
  int handle = 1;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int textForeground = 0;
  int textBackground = 7;
  int frameForeground = 4;
  int frameBackground = 7;
  int titleColour = 15;
  int movable = 0;
  int closable = 0;
  int resizable = 0;
  int modal = -1;
  int border = 1;  // 0 none, 1 single line, 2 double line
  std::string_view title;
};

// Print modes of PrintInWindow.
namespace PrintModes {
inline constexpr int Line = 1;
inline constexpr int LineStay = -1;
inline constexpr int CharacterWrap = 2;
inline constexpr int CharacterWrapStay = -2;
inline constexpr int WordWrap = 3;
inline constexpr int WordWrapStay = -3;
inline constexpr int Centred = 4;
}  // namespace PrintModes

// Where the cursor goes when a print moves it to the next row.
enum class NextRowColumn { First, Kept };

class WindowToolkit {
 public:
  WindowToolkit(Console& console, Mouse& mouse) : console_(console), mouse_(mouse) {}

  // Window table, opening and closing.
  void InitWindows();
  void OpenWindow(const WindowLayout& layout);
  void CloseWindow(int handle);  // 0 closes all
  int WindowWidth(int handle) const;
  int WindowHeight(int handle) const;
  void RaiseWindow(int handle);

  // Output into the current window.
  void SetWindowCursor(int row, int column);
  void SetWindowColours(int foreground, int background);
  void PrintInWindow(int mode, std::string_view text);
  // Centred as print mode 4 places it, but without its new line: the cursor stays, so a text
  // on the last interior row does not scroll the interior.
  void PrintCentredInPlace(std::string_view text);
  void DrawWindowSeparator(int row);
  void ScrollWindowUp(int count);

  int CurrentWindow() const { return currentWindow_; }
  int Depth() const { return depth_; }
  const WindowRecord& Record(int handle) const { return table_[handle - 1]; }

 private:
  void DrawWindowTitle();
  void DrawShadow();
  void RemoveShadow();

  // One printer per print mode; a negative mode leaves the cursor after the text.
  void PrintLine(WindowRecord& record, int mode, std::string_view text);
  void PrintCharacterWrap(WindowRecord& record, int mode, std::string_view text);
  void PrintWordWrap(WindowRecord& record, int mode, std::string_view text);
  void PrintCentred(WindowRecord& record, std::string_view text);
  void WriteAtCursor(const WindowRecord& record, std::string_view text);
  // Past the last interior row the interior scrolls and the cursor stays on the last row.
  void NextRow(WindowRecord& record, NextRowColumn column);
  void FinishPrint(WindowRecord& record, int mode, NextRowColumn column, std::size_t length);

  Console& console_;
  Mouse& mouse_;
  std::array<WindowRecord, MaxWindows> table_{};
  std::array<int, MaxWindows> stack_{};
  int depth_ = 0;
  int currentWindow_ = -1;
  std::array<SavedImage, MaxWindows> under_{};
  std::array<SavedImage, MaxWindows> own_{};
  SavedImage rightShadow_;
  SavedImage bottomShadow_;
};

// The 14-character border string of a style number (its absolute value; unknown styles are
// the no-border style 99).
std::string_view BorderString(int style);

}  // namespace vigilor
