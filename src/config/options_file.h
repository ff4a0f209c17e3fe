// The package options file Tolvane.opt: loading and the configuration check.
#pragma once

namespace vigilor {

struct ProgramState;
class StepRunner;

// Finds the package directory and reloads the options record; ends the program (exit code 5)
// when the file is missing or not 285 bytes long.
void LoadOptions(ProgramState& state);
// Its read of the record, once the package directory is found: Tolvane.opt looked for and
// opened, its length (one record, or the report " Tolvane Not Configured!") and the record
// into state.options, the file closed again.
void ReadOptionsRecord(ProgramState& state, StepRunner& steps);
// Returns only when the package is configured; otherwise ends the program with exit code 10.
void CheckConfiguration(ProgramState& state);
// Its second half, after the check of Tolvane.cfg and under its error handling: Tolvane.opt
// opened read and write, its record, its length and version.
void CheckOptionsRecord(ProgramState& state, StepRunner& steps);
void CheckOptionsRecord(ProgramState& state);

}  // namespace vigilor
