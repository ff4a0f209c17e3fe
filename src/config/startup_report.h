// The one-screen reports of the start-up checks: white on black on a cleared screen, one line
// each.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/console.h"

namespace vigilor {

inline void ShowStartupReport(Console& console, std::initializer_list<std::string_view> lines) {
  console.SetColours(15, 0);
  console.ClearScreen();
  for (const std::string_view line : lines) console.WriteLine(line);
}

}  // namespace vigilor
