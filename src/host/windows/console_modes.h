// The console state the program changes (input and output modes, colours, cursor shape) and
// the one way back, shared by a normal end and the console control handler, which runs on a
// thread of its own.
#pragma once

#include <windows.h>

namespace vigilor::windows {

// Saves the console's state and switches input to raw keys and mouse (no processed input, no
// line editing or echo, no quick edit). False for a handle that is not a console.
bool TakeConsoleInput(HANDLE input);
void SaveConsoleOutput(HANDLE output);
// Ctrl-Break ends the program with 130, closing the console, log-off and shut-down with 129,
// each after the console is restored.
void InstallControlHandler();
// Puts back what was saved. Idempotent.
void RestoreConsole();

}  // namespace vigilor::windows
