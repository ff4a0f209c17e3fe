// The program's spine: start-up, the main sequence, and the hand-over to a wait or the usage
// screen. Every path ends the program with an exit code.
#pragma once

#include <string>

namespace vigilor {

struct ProgramState;

// How a run ended, as main writes it out.
struct ProgramEnd {
  int exitCode = 0;
  // The lines for standard error once the terminal is restored (ErrorState::diagnostic),
  // without the last line end; may be empty.
  std::string diagnostic;
};

// Runs the whole program on the given state and returns how it ended.
ProgramEnd RunProgram(ProgramState& state);

[[noreturn]] void MainSequence(ProgramState& state);

// Ends the program with the file-sharing message (exit code 5) unless file sharing or a
// network shell is present or the TOLVANE variable waives the test with "NS".
void CheckFileSharing(ProgramState& state, bool shareInstalled, bool netWareShellPresent);

}  // namespace vigilor
