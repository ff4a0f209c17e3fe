// The package options file Tolvane.opt: loading and the configuration check.
#pragma once

namespace vigilor {

struct ProgramState;

// Finds the package directory and reloads the options record; ends the program (exit code 5)
// when the file is missing or not 285 bytes long.
void LoadOptions(ProgramState& state);
// Returns only when the package is configured; otherwise ends the program with exit code 10.
void CheckConfiguration(ProgramState& state);
// Its second half, after the check of Tolvane.cfg and under its error handling: Tolvane.opt's
// length and version.
void CheckOptionsRecord(ProgramState& state);

}  // namespace vigilor
