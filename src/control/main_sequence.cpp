#include "control/main_sequence.h"

namespace vigilor {

RunOutcome RunProgram(ProgramState& state) {
  try {
    // Start-up: the window tables and error texts are fresh in the state.
    InstallErrorHandler(state, ErrorUnit::StartUp);
    state.errors.LocationCode = 0;
    MainSequence(state);
  } catch (const ProgramExit& exit) {
    return {exit.ExitCode(), std::nullopt};
  } catch (const RunTimeError& error) {
    state.services.files.CloseAllFiles();
    return {error.ErrorNumber(), error.ErrorNumber()};
  }
}

void MainSequence(ProgramState& state) {
  state.errors.LocationCode = 66;
  InstallErrorHandler(state, ErrorUnit::StartUp);
  state.services.console.SetColours(15, 0);
  state.services.console.ClearScreen();
  state.services.console.WriteLine("Initalizing...");
  state.services.ExitProgram(5);
}

}  // namespace vigilor
