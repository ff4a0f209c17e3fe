// The window table models up to ten stacked windows: one record per handle, the stack of open
// handles from bottom to top, the screen saved beneath each window (and, while the stack is
// re-ordered, the window's own cells), and the screen beneath the current window's shadow.
#include "window/window_table.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vigilor {

namespace {

// Positions 1-9 frame the window, 10-12 make a separator line, 13 asks for a shadow and 14
// for the title. Indexed by style number - 1; the last entry is style 99 (no border).
constexpr auto BorderStrings = std::to_array<std::string_view>({
    "\x20\xB0\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20ST",  // 1
    "\xDF\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20ST",  // 2
    "\xDF\xB0\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20ST",  // 3
    "\x20\x20\x20\x20\x20\x20\x20\x20\x2B\x20\x20\x20ST",  // 4
    "\x20\xB0\x20\x20\x20\x20\x20\x20\x2B\x20\x20\x20ST",  // 5
    "\xDF\x20\x20\x20\x20\x20\x20\x20\x2B\x20\x20\x20ST",  // 6
    "\xDF\xB0\x20\x20\x20\x20\x20\x20\x2B\x20\x20\x20ST",  // 7
    "\xDA\xC4\xBF\xB3\x20\xB3\xC0\xC4\xD9\xC3\xC4\xB4ST",  // 8
    "\xDA\xB0\xBF\xB3\x20\xB3\xC0\xC4\xD9\xC3\xC4\xB4ST",  // 9
    "\xDF\xC4\xBF\xB3\x20\xB3\xC0\xC4\xD9\xC3\xC4\xB4ST",  // 10
    "\xDF\xB0\xBF\xB3\x20\xB3\xC0\xC4\xD9\xC3\xC4\xB4ST",  // 11
    "\xDA\xC4\xBF\xB3\x20\xB3\xC0\xC4\x2B\xC3\xC4\xB4ST",  // 12
    "\xDA\xB0\xBF\xB3\x20\xB3\xC0\xC4\x2B\xC3\xC4\xB4ST",  // 13
    "\xDF\xC4\xBF\xB3\x20\xB3\xC0\xC4\x2B\xC3\xC4\xB4ST",  // 14
    "\xDF\xB0\xBF\xB3\x20\xB3\xC0\xC4\x2B\xC3\xC4\xB4ST",  // 15
    "\xC9\xCD\xBB\xBA\x20\xBA\xC8\xCD\xBC\xCC\xCD\xB9ST",  // 16
    "\xC9\xB0\xBB\xBA\x20\xBA\xC8\xCD\xBC\xCC\xCD\xB9ST",  // 17
    "\xDF\xCD\xBB\xBA\x20\xBA\xC8\xCD\xBC\xCC\xCD\xB9ST",  // 18
    "\xDF\xB0\xBB\xBA\x20\xBA\xC8\xCD\xBC\xCC\xCD\xB9ST",  // 19
    "\xC9\xCD\xBB\xBA\x20\xBA\xC8\xCD\x2B\xCC\xCD\xB9ST",  // 20
    "\xC9\xB0\xBB\xBA\x20\xBA\xC8\xCD\x2B\xCC\xCD\xB9ST",  // 21
    "\xDF\xCD\xBB\xBA\x20\xBA\xC8\xCD\x2B\xCC\xCD\xB9ST",  // 22
    "\xDF\xB0\xBB\xBA\x20\xBA\xC8\xCD\x2B\xCC\xCD\xB9ST",  // 23
    "\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20ST",  // 99
});

// Not an index into the table: being above LastFramedStyle, it makes BorderString fall through to
// the last entry.
constexpr int NoBorderStyle = 99;
// The highest style that StyleNumber makes: movable, closable, resizable, double border.
constexpr int LastFramedStyle = 1 + 2 + 4 + 16;

// BorderString picks rows by number, and its callers read positions up to 13 without a length
// check, so a missing row or a short string must stop the build.
constexpr bool OneRowPerStyleOfFourteenPositions() {
  if (BorderStrings.size() != LastFramedStyle + 1) return false;
  return std::all_of(BorderStrings.begin(), BorderStrings.end(),
                     [](std::string_view row) { return row.size() == 14; });
}
static_assert(OneRowPerStyleOfFourteenPositions());
constexpr int TitleLength = 15;
constexpr std::uint8_t ShadowAttribute = 0x08;  // dark grey on black

// Zero-based, so this is position 13 of the border string and TitleMark is position 14.
constexpr std::size_t ShadowMark = 12;
constexpr std::size_t TitleMark = 13;

bool ValidHandle(int handle) {
  return handle >= 1 && handle <= MaxWindows;
}

bool HasShadow(const WindowRecord& record) {
  return BorderString(record.style)[ShadowMark] == 'S';
}

// Adds one bit per property; border is 1 or 2, never both, so the sum stays at or below 23. A
// movable, closable window with a double border gets 1 + 2 + 16 = 19, or -19 when modal.
int StyleNumber(const WindowLayout& layout) {
  int style = (layout.movable != 0 ? 1 : 0) + (layout.closable != 0 ? 2 : 0) +
              (layout.resizable != 0 ? 4 : 0) + (layout.border == 1 ? 8 : 0) +
              (layout.border == 2 ? 16 : 0);
  // Zero could not carry the minus sign that marks a modal window; 99 can.
  if (style == 0) style = NoBorderStyle;
  return layout.modal != 0 ? -style : style;
}

// Cuts or pads to exactly 15 characters; DrawWindowTitle strips the padding again before drawing.
std::string PaddedTitle(std::string_view title) {
  std::string padded(title.substr(0, std::min<std::size_t>(title.size(), TitleLength)));
  padded.resize(TitleLength, ' ');
  return padded;
}

}  // namespace

std::string_view BorderString(int style) {
  const int number = std::abs(style);
  if (number >= 1 && number <= LastFramedStyle)
    return BorderStrings[static_cast<std::size_t>(number - 1)];
  return BorderStrings.back();
}

// Forgets all windows without touching the screen: windows still shown stay there as plain cells,
// and the images that could have restored what lay beneath are dropped. Use CloseWindow(0) first
// where the screen must come back.
void WindowToolkit::InitWindows() {
  for (WindowRecord& record : table_) {
    record.handle = -1;
    record.top = record.left = record.bottom = record.right = 0;
    record.frameForeground = record.frameBackground = 0;
    record.style = 0;
    record.title = std::string(TitleLength, ' ');
  }
  stack_.fill(-1);
  depth_ = 0;
  currentWindow_ = -1;
  for (auto& image : under_) image.clear();
  for (auto& image : own_) image.clear();
  rightShadow_.clear();
  bottomShadow_.clear();
}

// The layout gives the interior, with its corners in either order; the frame lies one cell outside
// it. An invalid handle or a rectangle that does not fit is ignored without a report, so callers
// can check CurrentWindow afterwards.
void WindowToolkit::OpenWindow(const WindowLayout& layout) {
  if (!ValidHandle(layout.handle)) return;
  const int top = std::min(layout.top, layout.bottom);
  const int bottom = std::max(layout.top, layout.bottom);
  const int left = std::min(layout.left, layout.right);
  const int right = std::max(layout.left, layout.right);
  // The frame must stay within rows 2-25 and columns 1-80: row 1 is never covered.
  if (left <= 1 || top <= 2 || right >= ScreenColumns || bottom >= ScreenRows) return;

  // A handle may be on the stack only once, and its under_ image must not be overwritten while its
  // window is open. Coming after the checks, this leaves the old window alone when the new layout
  // is refused.
  if (table_[layout.handle - 1].handle == layout.handle) CloseWindow(layout.handle);
  const int style = StyleNumber(layout);

  {
    const HiddenPointer hidden(mouse_);
    // Only the current window has a shadow. It must come off before the cells are saved below, or
    // its colours would be stored in under_ and reappear when this window closes.
    if (currentWindow_ >= 1 && HasShadow(table_[currentWindow_ - 1])) RemoveShadow();

    WindowRecord& record = table_[layout.handle - 1];
    record.handle = static_cast<std::int16_t>(layout.handle);
    record.top = static_cast<std::int16_t>(top);
    record.left = static_cast<std::int16_t>(left);
    record.bottom = static_cast<std::int16_t>(bottom);
    record.right = static_cast<std::int16_t>(right);
    record.cursorRow = 1;
    record.cursorColumn = 1;
    record.titleColour = static_cast<std::int16_t>(layout.titleColour);
    record.textForeground = static_cast<std::int16_t>(layout.textForeground);
    record.textBackground = static_cast<std::int16_t>(layout.textBackground);
    record.frameForeground = static_cast<std::int16_t>(layout.frameForeground);
    record.frameBackground = static_cast<std::int16_t>(layout.frameBackground);
    record.style = static_cast<std::int16_t>(style);
    record.title = PaddedTitle(layout.title);

    // Must come before DrawBox, which paints over these cells. The rectangle is the interior
    // widened by one cell on each side for the frame.
    SaveScreenRect(console_.Screen(), top - 1, left - 1, bottom + 1, right + 1,
                   under_[layout.handle - 1]);
    DrawBox(console_, mouse_, top - 1, left - 1, bottom + 1, right + 1, layout.frameForeground,
            layout.frameBackground, BorderString(style), true);
  }
  // Cannot overflow: each of the ten handles is on the stack at most once. Both the stack and
  // currentWindow_ must be set before the title and shadow are drawn, since those work on the
  // current window.
  stack_[depth_++] = layout.handle;
  currentWindow_ = layout.handle;

  DrawWindowTitle();
  if (HasShadow(table_[layout.handle - 1])) DrawShadow();
}

// With handle 0 the windows are closed from the top down, each call shortening the stack by one. A
// handle that is not open is ignored.
void WindowToolkit::CloseWindow(int handle) {
  if (handle == 0) {
    while (depth_ > 0) CloseWindow(stack_[depth_ - 1]);
    return;
  }
  if (!ValidHandle(handle) || table_[handle - 1].handle != handle) return;

  // On top, the window has nothing over it, so putting back under_ cannot wipe out another
  // window's cells, and its stack entry is the last one. It is also now the current window, which
  // RemoveShadow relies on.
  RaiseWindow(handle);
  WindowRecord& record = table_[handle - 1];
  if (HasShadow(record)) RemoveShadow();

  const HiddenPointer hidden(mouse_);
  RestoreScreenRect(console_.Screen(), record.top - 1, record.left - 1, under_[handle - 1]);
  under_[handle - 1].clear();
  own_[handle - 1].clear();
  record.handle = -1;

  stack_[--depth_] = -1;
  if (depth_ > 0) {
    // The window now on top takes over as current, and its shadow is saved and drawn afresh over
    // the uncovered screen.
    currentWindow_ = stack_[depth_ - 1];
    if (HasShadow(table_[currentWindow_ - 1])) DrawShadow();
  } else {
    // InitWindows sets -1 instead; both are below 1, which the other methods take as no current
    // window.
    currentWindow_ = 0;
  }
}

int WindowToolkit::WindowWidth(int handle) const {
  if (!ValidHandle(handle)) return 0;
  const WindowRecord& record = table_[handle - 1];
  return record.handle == handle ? record.right - record.left + 1 : 0;
}

int WindowToolkit::WindowHeight(int handle) const {
  if (!ValidHandle(handle)) return 0;
  const WindowRecord& record = table_[handle - 1];
  return record.handle == handle ? record.bottom - record.top + 1 : 0;
}

// Takes the windows off the screen from the top down to this one, then puts them back with this
// one last. Raising 1 in the stack 1, 2, 3 lifts 3, 2, 1, puts back 2, 3, 1 and leaves the stack
// in that order. Each under_ image is saved anew, because what lies beneath has changed.
void WindowToolkit::RaiseWindow(int handle) {
  if (!ValidHandle(handle) || table_[handle - 1].handle != handle || handle == currentWindow_) {
    return;
  }
  // The search finds the handle, because opening and closing keep the table and the stack in step.
  const int position =
      static_cast<int>(std::find(stack_.begin(), stack_.begin() + depth_, handle) - stack_.begin());
  ScreenBuffer& screen = console_.Screen();
  const auto lift = [&](int lifted) {
    const WindowRecord& record = table_[lifted - 1];
    SaveScreenRect(screen, record.top - 1, record.left - 1, record.bottom + 1, record.right + 1,
                   own_[lifted - 1]);
    RestoreScreenRect(screen, record.top - 1, record.left - 1, under_[lifted - 1]);
  };
  const auto putBack = [&](int placed) {
    const WindowRecord& record = table_[placed - 1];
    SaveScreenRect(screen, record.top - 1, record.left - 1, record.bottom + 1, record.right + 1,
                   under_[placed - 1]);
    RestoreScreenRect(screen, record.top - 1, record.left - 1, own_[placed - 1]);
    own_[placed - 1].clear();
  };

  {
    const HiddenPointer hidden(mouse_);
    // The shadow falls on cells of lower windows and would otherwise be saved into their own_
    // images.
    if (currentWindow_ >= 1 && HasShadow(table_[currentWindow_ - 1])) RemoveShadow();
    // Top down, so that each window is uncovered when its own cells are saved.
    for (int above = depth_ - 1; above > position; --above) lift(stack_[above]);
    lift(handle);
    // Bottom up, each window moving one place down the stack to fill the gap left by the raised
    // one.
    for (int above = position + 1; above < depth_; ++above) {
      putBack(stack_[above]);
      stack_[above - 1] = stack_[above];
    }
    putBack(handle);
    stack_[depth_ - 1] = handle;
    currentWindow_ = handle;
  }
  if (HasShadow(table_[handle - 1])) DrawShadow();
}

void WindowToolkit::DrawWindowTitle() {
  if (currentWindow_ < 1) return;
  const WindowRecord& record = table_[currentWindow_ - 1];
  if (BorderString(record.style)[TitleMark] != 'T') return;
  // A title of blanks only draws nothing, so the frame line stays unbroken.
  const std::size_t end = record.title.find_last_not_of(' ');
  if (end == std::string::npos) return;
  const std::string title = record.title.substr(0, end + 1);
  const int width = record.right - record.left + 1;
  const int length = static_cast<int>(title.size());
  const std::string framed = " " + title + " ";

  const HiddenPointer hidden(mouse_);
  console_.SetColours(record.titleColour, record.frameBackground);
  if (length + 2 < width) {
    // With width 20 and a 5-character title, the leading blank goes to left + 7 - 1 = left + 6.
    // The title then has 7 interior cells before it and 8 after it.
    console_.MoveCursor(record.top - 1, record.left + (width - length) / 2 - 1);
    console_.WriteText(framed);
  } else {
    // A title that fills the interior or more starts at its left edge and is cut to its width,
    // which spares the frame corners.
    console_.MoveCursor(record.top - 1, record.left);
    console_.WriteText(framed.substr(0, static_cast<std::size_t>(width)));
  }
}

// The shadow is a strip right of the frame, starting one row below its top, and a strip under it,
// starting two columns in. With right at 77 the right strip covers columns 79 and 80, at 78 only
// column 80, and at 79 it is left out while the bottom strip still ends at column 80.
void WindowToolkit::DrawShadow() {
  if (currentWindow_ < 1) return;
  const WindowRecord& record = table_[currentWindow_ - 1];
  // The shadow narrows against the right screen edge and vanishes past it.
  const int extra = record.right <= 77 ? 1 : (record.right == 78 ? 0 : -1);
  ScreenBuffer& screen = console_.Screen();
  const HiddenPointer hidden(mouse_);
  if (record.right <= 78) {
    // Saved before the fill, so that RemoveShadow can put the cells back.
    SaveScreenRect(screen, record.top, record.right + 2, record.bottom + 1,
                   record.right + 2 + extra, rightShadow_);
    FillAttribute(screen, record.top, record.right + 2, record.bottom + 1, record.right + 2 + extra,
                  ShadowAttribute);
  }
  // With bottom at 24 the frame already stands on row 25, and no row is left for this strip.
  if (record.bottom <= 23) {
    SaveScreenRect(screen, record.bottom + 2, record.left + 1, record.bottom + 2,
                   record.right + 2 + extra, bottomShadow_);
    FillAttribute(screen, record.bottom + 2, record.left + 1, record.bottom + 2,
                  record.right + 2 + extra, ShadowAttribute);
  }
}

// Must run while the window that drew the shadow is still current: the position comes from its
// record, and the two images hold one shadow only. The limits 78 and 23 must match those in
// DrawShadow, or an image left from another window could be put on the screen.
void WindowToolkit::RemoveShadow() {
  if (currentWindow_ < 1) return;
  const WindowRecord& record = table_[currentWindow_ - 1];
  ScreenBuffer& screen = console_.Screen();
  const HiddenPointer hidden(mouse_);
  if (record.right <= 78) RestoreScreenRect(screen, record.top, record.right + 2, rightShadow_);
  if (record.bottom <= 23) {
    RestoreScreenRect(screen, record.bottom + 2, record.left + 1, bottomShadow_);
  }
}

}  // namespace vigilor
