// The two wait operations. Neither returns: each ends the program with its exit code.
#pragma once

#include <cstdint>

#include "nodewait/node_status_file.h"
#include "nodewait/waiting_screen.h"

namespace vigilor {

struct ProgramState;

inline constexpr float HighestMaxTimeToWait = 999999;

[[noreturn]] void WaitForNodeDown(ProgramState& state, float maxTimeToWait);
[[noreturn]] void WaitForNodeUp(ProgramState& state, float maxTimeToWait);

// The start of either wait: options reloaded, the node's record read from Tolvane.cfg, node and
// limit checked, the status file found and opened. Ends the program on any failure.
NodeWatch PrepareNodeWait(ProgramState& state, std::int16_t node, float maxTimeToWait);
// The wait loop on an open status file, the waiting window drawn: display steps, probes and
// confirmation pauses until one of the three endings.
[[noreturn]] void WatchNode(ProgramState& state, NodeWatch& watch, float maxTimeToWait,
                            WaitDirection direction);

}  // namespace vigilor
