// The command tail: one wait command with a node number and a maximum wait.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/wait_modes.h"

namespace vigilor {

struct ParsedCommand {
  const WaitMode* mode = nullptr;  // none: no command word, the usage window
  std::int16_t nodeNumber = 0;
  float maxTimeToWait = 0;
};

// Parses the upper-cased command text (CommandTail).
ParsedCommand ParseCommandText(std::string_view commandText);

}  // namespace vigilor
