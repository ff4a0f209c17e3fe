#include "nodewait/node_wait.h"

namespace vigilor {

// Placeholder until the wait engine lands: a wait ends as the usage screen does.
void WaitForNodeDown(ProgramState& state, float /*maxTimeToWait*/) {
  state.services.ExitProgram(5);
}

void WaitForNodeUp(ProgramState& state, float /*maxTimeToWait*/) {
  state.services.ExitProgram(5);
}

}  // namespace vigilor
