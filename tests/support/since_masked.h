// Standard error of a wait whose limit ran out, with the line's time masked: the time is the
// clock's, so a test that expects the line exactly expects it with "since HH:MM".
#pragma once

#include <regex>
#include <string>

namespace vigilor::testing {

// "... unchanged since 02:14" as "... unchanged since HH:MM".
inline std::string WithSinceMasked(const std::string& err) {
  return std::regex_replace(err, std::regex("since [0-2][0-9]:[0-5][0-9]"), "since HH:MM");
}

}  // namespace vigilor::testing
