// The program's spine: start-up, the main sequence, and the hand-over to a wait or the usage
// screen. Every path ends the program with an exit code.
#pragma once

#include <string>

namespace vigilor {

struct ProgramState;

struct RunOutcome {
  int exitCode = 0;
  std::string diagnostic;  // one line for standard error, or empty
};

// Runs the whole program on the given state and returns how it ended.
RunOutcome RunProgram(ProgramState& state);

[[noreturn]] void MainSequence(ProgramState& state);

// Ends the program with the file-sharing message (exit code 5) unless file sharing or a
// network shell is present or the TOLVANE variable waives the test with "NS".
void CheckFileSharing(ProgramState& state, bool shareInstalled, bool netWareShellPresent);

}  // namespace vigilor
