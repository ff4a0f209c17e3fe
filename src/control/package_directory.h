// Finds the package directory through the TOLVANE variable or the search path.
#pragma once

#include "control/program_state.h"

namespace vigilor {

// Sets PackageDir (once found it is never cleared) and NoShareFlag.
void FindPackageDirectory(ProgramState& state);

}  // namespace vigilor
