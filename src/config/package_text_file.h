// The package text file Tolvane.dat: numbered 70-byte line slots.
#pragma once

#include <string>

namespace vigilor {

struct ProgramState;
class StepRunner;

// Reloads the options and opens the text file on channel 10; ends the program when it is
// missing.
void OpenTextFile(ProgramState& state);
// Its second half: the text file opened afresh in the package directory found last.
void OpenTextFileInPackage(ProgramState& state);
void OpenTextFileInPackage(ProgramState& state, StepRunner& steps);
// The text of line slot L, trailing blanks removed.
std::string ReadPackageText(ProgramState& state, float line);

}  // namespace vigilor
