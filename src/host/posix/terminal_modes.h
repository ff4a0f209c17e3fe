// The terminal modes the program switches on, and the one way back: every mode switched on
// pushes its undo, and the same restore serves a normal end, the destructor, exit(),
// std::terminate and the signals that end the program.
//
// The terminal is held only while the program's process group is the terminal's foreground
// group: a run in the background leaves the modes alone (setting them there would stop it with
// SIGTTOU) and takes the terminal when it is brought to the foreground.
#pragma once

#include <string_view>

namespace vigilor::posix {

// Notes that standard input is a terminal to be put in raw mode (no echo, no signal keys, reads
// that never wait) while the program holds it. False when standard input is not a terminal.
bool EnterRawInput();
// Remembers a terminal mode: the bytes that switch it on (sent now when the program holds the
// terminal, and again each time it takes it) and the bytes that switch it off.
void SwitchTerminalMode(std::string_view on, std::string_view off);
// A sound device whose tone is stopped on every way out by writing stopBytes to it; fd -1 for
// none.
void SetToneDevice(int fd, std::string_view stopBytes);
// SIGINT, SIGTERM and SIGHUP restore the terminal and end the program with 128 + signal; every
// other signal whose default action ends the process restores it and then takes that action;
// SIGPIPE is ignored; SIGTSTP restores the terminal before the stop; SIGCONT and SIGWINCH are
// noted for the next redraw. Signals ignored at the start stay ignored. std::terminate
// restores the terminal too.
void InstallSignalHandlers();

// For a process of the program's own that never touches the terminal (the file service): every
// signal the program handles back to its default action, nothing restored on any way out.
void LeaveSignalsToTheirDefaults();

// Called before the program draws or looks at its keys: takes the terminal when the program is
// in the foreground and does not hold it yet (the next redraw then draws all), lets it go when
// the program is in the background. True when the program holds the terminal (or there is no
// terminal to share). The terminal is asked once until ForgetForeground or a stop, resume or
// resize signal.
bool HoldTerminalWhileForeground();
// Called after every sleep: the shell may have moved the program meanwhile.
void ForgetForeground();

// Undoes every mode, latest first. Idempotent, async-signal-safe, and never stops the process
// (SIGTTOU is held off while it restores from the background).
void RestoreTerminal();

// True once after the terminal changed size, the program resumed from a stop or it took the
// terminal again: the next redraw must ask for the size and draw everything.
bool TakeRedrawRequest();

}  // namespace vigilor::posix
