// The wait, in each of its modes (state/wait_modes.h). It never returns: it ends the program
// with its exit code.
#pragma once

#include <cstdint>

#include "nodewait/node_status_file.h"
#include "nodewait/waiting_screen.h"
#include "state/wait_modes.h"

namespace vigilor {

struct ProgramState;
class StepRunner;

inline constexpr float HighestMaxTimeToWait = 999999;

// Waits for node state.NodeNumber to reach the mode's state, at most state.MaxTimeToWait steps.
[[noreturn]] void WaitForNode(ProgramState& state, const WaitMode& mode);

// The start of every wait: options reloaded, the node's record read from Tolvane.cfg, node and
// limit checked, the status file found and opened. Ends the program on any failure.
NodeWatch PrepareNodeWait(ProgramState& state, std::int16_t node, float maxTimeToWait);
// Its middle part, under the wait's error handling: the node's record read from Tolvane.cfg into
// state.nodeConfig, node and limit checked (the usage window for either out of range), the
// program ended when the package is no longer configured.
// Returns the file's length.
std::int32_t ReadNodeRecord(ProgramState& state, std::int16_t node, float maxTimeToWait);
std::int32_t ReadNodeRecord(ProgramState& state, std::int16_t node, float maxTimeToWait,
                            StepRunner& steps);
// The wait loop on an open status file, the waiting window drawn: display steps, probes and
// confirmation pauses until one of the three endings.
[[noreturn]] void WatchNode(ProgramState& state, NodeWatch& watch, float maxTimeToWait,
                            const WaitMode& mode);

}  // namespace vigilor
