// The run-time error handler's entry: each unit of operations installs its own instance, and
// service steps run guarded so that the handler can retry a failed step or end the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/run_time_error.h"

namespace vigilor {

struct ProgramState;

enum class ErrorUnit { StartUp = 0, Configuration = 1, Wait = 2 };

struct ErrorState {
  std::int16_t LocationCode = 0;
  std::int16_t FileCode = 0;
  std::string ErrorText1;
  std::string ErrorText2;
  ErrorUnit activeUnit = ErrorUnit::StartUp;
  std::array<std::int16_t, 3> retryCount{};  // per unit, never reset
};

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
