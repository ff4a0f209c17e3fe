// The host's own forms of the command line (--help, --version, --check NODE): plain text on
// standard output or standard error and an exit code, with no screen, no keyboard and no file
// written.
#pragma once

#include <string>

#include "control/command_line.h"
#include "dos/environment.h"

namespace vigilor {

struct HostAnswer {
  int exitCode = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// The usage as plain text: the usage window's lines and the host's forms.
std::string UsageText();
// Answers one of the host's forms (not HostForm::None) on this environment.
HostAnswer AnswerHostCommand(const HostCommand& command, const Environment& environment);

}  // namespace vigilor
