// The command tail in a Windows command line.
#pragma once

#include <string_view>

namespace vigilor::windows {

// What follows the program name, as the C run-time finds its end: a quoted name ends at the
// next quote, a bare one at the first blank or tab.
std::u16string_view CommandTailOf(std::u16string_view commandLine);

}  // namespace vigilor::windows
