// The set-up check (--check NODE): the package, the node's files and the host beneath them as
// a wait on the node would find them now, found without waiting, drawing or writing anything:
// no file is created, no error log written, no lock taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/environment.h"

namespace vigilor {

struct SetupReport {
  // One finding a line, each with the host path it concerns; the verdict last.
  std::vector<std::string> lines;
  // What a wait on the node would end with; 0 when it could start now.
  int exitCode = 0;
};

SetupReport CheckSetUp(const Environment& environment, std::int16_t node);

}  // namespace vigilor
