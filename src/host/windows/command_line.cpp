/*
 * Cuts the program name off a command line and returns the rest as a view into the caller's text.
 */
#include "host/windows/command_line.h"

namespace vigilor::windows {

std::u16string_view CommandTailOf(std::u16string_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == u'"') {
    end = commandLine.find(u'"', 1);
    end = end == std::u16string_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(u" \t");
    if (end == std::u16string_view::npos) end = commandLine.size();
  }
  // The separating blank stays in the tail: "a b" /x gives a blank and /x.
  return commandLine.substr(end);
}

}  // namespace vigilor::windows
