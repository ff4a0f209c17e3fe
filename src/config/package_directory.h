// Finds the package directory through the TOLVANE variable or the search path.
#pragma once

#include <string>

namespace vigilor {

struct ProgramState;

// How the package directory was found.
enum class PackageDirFoundBy { Tolvane, PathEntry, CurrentDirectory };
struct PackageDirFound {
  PackageDirFoundBy by = PackageDirFoundBy::CurrentDirectory;
  std::string pathEntry;  // the PATH entry, as written, for PackageDirFoundBy::PathEntry
};

// Sets PackageDir (once found it is never cleared) and NoShareFlag, and says how it was found.
PackageDirFound FindPackageDirectory(ProgramState& state);

}  // namespace vigilor
