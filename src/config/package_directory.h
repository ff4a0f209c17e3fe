// Finds the package directory through the TOLVANE variable or the search path.
#pragma once

namespace vigilor {

struct ProgramState;

// Sets PackageDir (once found it is never cleared) and NoShareFlag.
void FindPackageDirectory(ProgramState& state);

}  // namespace vigilor
