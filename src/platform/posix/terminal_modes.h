// The terminal modes the program switches on, and the one way back: every mode switched on
// pushes its undo, and the same restore serves a normal end, the destructor, exit() and the
// signals that end the program.
#pragma once

#include <string_view>

namespace vigilor::posix {

// Puts the terminal on standard input in raw mode (no echo, no signal keys, reads that never
// wait) and remembers how to undo it. False when standard input is not a terminal.
bool EnterRawInput();
// Sends bytes that switch a terminal mode on, and remembers the bytes that switch it off.
void SwitchTerminalMode(std::string_view on, std::string_view off);
// A sound device whose tone is stopped on every way out by writing stopBytes to it.
void SetToneDevice(int fd, std::string_view stopBytes);
// SIGINT, SIGTERM and SIGHUP restore the terminal and end the program with 128 + signal;
// SIGTSTP restores it before the stop and SIGCONT switches the modes on again; SIGWINCH is
// noted for the next redraw.
void InstallSignalHandlers();

// Undoes every mode, latest first. Idempotent and async-signal-safe.
void RestoreTerminal();

// True once after the terminal changed size or the program resumed from a stop: the next
// redraw must ask for the size and draw everything.
bool TakeRedrawRequest();

}  // namespace vigilor::posix
