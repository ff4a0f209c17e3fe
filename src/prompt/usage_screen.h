// The usage screen shown for anything but a valid wait command, and the timed key prompt.
#pragma once

#include <string>
#include <vector>

#include "window/window_table.h"

namespace vigilor {

struct ProgramState;

// Handle 1 over columns 10-70: black on light grey, a red single-line frame, modal, fixed.
// The usage window and the configuration-missing window share it.
WindowLayout MessageWindowLayout(int top, int bottom);
// Shows the usage window and ends the program with exit code 5.
[[noreturn]] void ShowUsage(ProgramState& state);
// The texts of the usage window as plain lines, trimmed: its title, its heading, each wait
// mode's line.
std::vector<std::string> UsageWindowLines();
// "Press a key to continue" on row 25: returns on a key, a mouse-button change, or after five
// passes of 9 x 2 ticks.
void PressKeyPrompt(ProgramState& state);

}  // namespace vigilor
