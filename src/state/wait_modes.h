// The wait modes, one row each: the word that selects it on the command line, its direction
// (which is the node state that ends it), what its waiting window and its ending show and its
// line in the usage window. The command line, the wait and the usage window all read this table, so
// a new mode is one more row.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "state/error_state.h"

namespace vigilor {

enum class WaitDirection { Down, Up };

struct WaitMode {
  // Found anywhere in the upper-cased command tail; an earlier row wins over a later one.
  std::string_view commandWord;
  // Also the state that ends the wait: the node down, or up.
  WaitDirection direction;
  std::string_view windowTitle;
  std::string_view successText;  // after "Node" and the number
  // Set on entry to the wait; LocationCodes::Caller leaves the caller's code in force.
  std::int16_t location;
  std::string_view usageLine;

  // True when the node is in the state that ends the wait, from whether it counts as down.
  constexpr bool IsWanted(bool nodeDown) const {
    return nodeDown == (direction == WaitDirection::Down);
  }
};

inline constexpr auto WaitModes = std::to_array<WaitMode>({
    {.commandWord = "DOWN",
     .direction = WaitDirection::Down,
     .windowTitle = " Tolvane v1.0  Vigilor v1.1 (Waiting Down) ",
     .successText = " is down.",
     .location = LocationCodes::Caller,
     .usageLine = "Vigilor /WaitDown:NodeNumber:MaxTimeToWait"},
    {.commandWord = "UP",
     .direction = WaitDirection::Up,
     .windowTitle = " Tolvane v1.0  Vigilor v1.1 (Waiting Up) ",
     .successText = " is up.",
     .location = LocationCodes::WaitForNodeUp,
     .usageLine = "Vigilor /WaitUp:NodeNumber:MaxTimeToWait"},
});

// The row of a direction.
constexpr const WaitMode& WaitModeOf(WaitDirection direction) {
  for (const WaitMode& mode : WaitModes) {
    if (mode.direction == direction) return mode;
  }
  return WaitModes.front();
}

constexpr bool EveryDirectionHasOneRow() {
  for (const WaitMode& mode : WaitModes) {
    if (&WaitModeOf(mode.direction) != &mode) return false;
  }
  return true;
}
static_assert(EveryDirectionHasOneRow());

}  // namespace vigilor
