// Screen-rectangle operations under the window toolkit: save and restore as a SavedImage,
// attribute fill, framed boxes and scrolling. Coordinates are screen rows 1-25, columns 1-80.
#pragma once

#include <string>
#include <string_view>

#include "dos/console.h"
#include "screen/mouse.h"
#include "terminal/screen_buffer.h"

namespace vigilor {

// Byte 0: columns - 1, byte 1: rows - 1, then the cells row by row (character, attribute),
// then 2 spare bytes.
using SavedImage = std::string;

void SaveScreenRect(const ScreenBuffer& screen, int top, int left, int bottom, int right,
                    SavedImage& image);
void RestoreScreenRect(ScreenBuffer& screen, int top, int left, const SavedImage& image);
void FillAttribute(ScreenBuffer& screen, int top, int left, int bottom, int right,
                   std::uint8_t attribute);
// A frame string of fewer than 9 characters is replaced by the single-line default.
void DrawBox(Console& console, Mouse& mouse, int top, int left, int bottom, int right,
             int foreground, int background, std::string_view frame, bool fill);
// Scrolls up by lines (0 blanks the rectangle); lines coming in are blanks on colour mod 8.
void ScrollRect(ScreenBuffer& screen, int top, int left, int bottom, int right, int lines,
                int colour);

}  // namespace vigilor
