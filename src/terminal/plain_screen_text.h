// The screen as plain UTF-8 text, for a standard output that is not a terminal.
#pragma once

#include <string>

#include "terminal/screen_buffer.h"

namespace vigilor {

// Each row without its trailing blanks and ended by "\n"; the blank rows before the first and
// after the last non-blank row are left out.
std::string PlainScreenText(const ScreenBuffer& screen);

}  // namespace vigilor
