// The two wait operations. Neither returns: each ends the program with its exit code.
#pragma once

#include "control/program_state.h"

namespace vigilor {

[[noreturn]] void WaitForNodeDown(ProgramState& state, float maxTimeToWait);
[[noreturn]] void WaitForNodeUp(ProgramState& state, float maxTimeToWait);

}  // namespace vigilor
