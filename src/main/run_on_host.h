// The program's entry on the host it was built for, so that main names no host.
#pragma once

#include <functional>

#include "control/main_sequence.h"
#include "dos/run_time_services.h"

namespace vigilor {

using ProgramBody = std::function<ProgramEnd(RunTimeServices&)>;

// Takes the console, builds the run-time services over the process's environment and command
// tail, runs body, then restores the console, writes the end's lines to standard error once the
// host has shown the final screen, and returns the exit code.
int RunOnHost(int argc, char** argv, const ProgramBody& body);

}  // namespace vigilor
