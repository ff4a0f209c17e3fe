// The waiting window: title, node line, counter and maximum fields, the status field and the
// abort prompt, drawn once at the start of a wait and updated field by field at every step.
#pragma once

#include <string_view>

#include "state/wait_modes.h"

namespace vigilor {

struct ProgramState;

inline constexpr std::string_view CreditsLine = " Watching over your nodes ";

// Opens window 1 with its static texts (the mode's title) for the node in state.NodeNumber; it
// stays open.
void ShowWaitingScreen(ProgramState& state, const WaitMode& mode);
// The status text centred in its 40-column field.
void ShowNodeStatus(ProgramState& state, std::string_view statusText);
// The wait counter (9 columns) and the maximum wait (10 columns), each centred in its field.
void ShowWaitCounters(ProgramState& state, float waitCounter, float maxTimeToWait);

}  // namespace vigilor
