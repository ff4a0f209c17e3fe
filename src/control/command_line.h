// The command line: one wait command with a node number and a maximum wait, or one of the
// host's own forms (--help, --version, --check NODE).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/wait_modes.h"

namespace vigilor {

struct ParsedCommand {
  const WaitMode* mode = nullptr;  // none: no command word, the usage window
  std::int16_t nodeNumber = 0;
  float maxTimeToWait = 0;
};

// Parses the upper-cased command text (CommandTail).
ParsedCommand ParseCommandText(std::string_view commandText);

// The forms a user of the host expects of its tools. Only these exact words are taken: any
// other tail, "--helpme" or "--shutdown:3:60" among them, is a command tail as it always was.
enum class HostForm {
  None,      // not one of them: the command tail
  Help,      // "--help" (and the host's own help switch: "/?" on Windows)
  Version,   // "--version"
  Check,     // "--check NODE"
  BadCheck,  // "--check" without a node, with a bad one, or with more words
};

struct HostCommand {
  HostForm form = HostForm::None;
  std::int16_t node = 0;  // for Check
};

// The host's form that the program's words (ProgramArguments) make, as typed: case counts.
HostCommand ParseHostCommand(const std::vector<std::string>& arguments);

}  // namespace vigilor
