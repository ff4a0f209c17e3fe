#include "errors/error_handler.h"

#include "state/program_state.h"

namespace vigilor {

void InstallErrorHandler(ProgramState& state, ErrorUnit unit) {
  state.errors.activeUnit = unit;
}

void HandleRunTimeError(ProgramState& /*state*/, int errorNumber) {
  // No recovery yet: the error ends the run through main's report of an unhandled error.
  throw RunTimeError(errorNumber);
}

}  // namespace vigilor
