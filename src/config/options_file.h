// The package options file Tolvane.opt: loading, the configuration check and the attention tone.
#pragma once

#include "control/program_state.h"

namespace vigilor {

// Finds the package directory and reloads the options record; ends the program (exit code 5)
// when the file is missing or not 285 bytes long.
void LoadOptions(ProgramState& state);
// Returns only when the package is configured; otherwise ends the program with exit code 10.
void CheckConfiguration(ProgramState& state);
// The half-tick beep before prompts and reports.
void AttentionTone(ProgramState& state);

}  // namespace vigilor
