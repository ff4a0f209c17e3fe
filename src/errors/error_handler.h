// The run-time error handler's entry: each unit of operations installs its own instance, and
// service steps run guarded so that the handler can retry a failed step or end the program.
#pragma once

#include "platform/run_time_error.h"
#include "state/error_state.h"

namespace vigilor {

struct ProgramState;

void InstallErrorHandler(ProgramState& state, ErrorUnit unit);

// Handles a run-time error of the active unit. Returns only when the failed step is to be run
// again; otherwise it ends the program.
void HandleRunTimeError(ProgramState& state, int errorNumber);

// Runs one service step; a run-time error goes to the handler, which may run the step again.
template <class Step>
auto GuardedStep(ProgramState& state, Step&& step) -> decltype(step()) {
  for (;;) {
    try {
      return step();
    } catch (const RunTimeError& error) {
      HandleRunTimeError(state, error.ErrorNumber());
    }
  }
}

}  // namespace vigilor
