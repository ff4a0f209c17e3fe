// DOS file names turned into host paths. On POSIX drive letters map through TOLVANE_DRIVES, both
// slashes separate and components match without regard to case; on Windows DOS paths are native.
// The mapping is DOS knowledge over the host's looks at the file system (host/host_paths.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "host/host_paths.h"

namespace vigilor {

enum class PathOutcome { Mapped, UnmappedDrive };

struct HostPath {
  PathOutcome outcome = PathOutcome::Mapped;
  std::string path;  // valid when outcome is Mapped
};

// The part of a name that the file-exists test passes on. POSIX: a DOS name's first 79
// characters, as the DOS name buffer holds them, and a host path whole. Windows: every name
// whole, since every path there is the system's own.
std::string_view TestedNamePart(std::string_view name);

// Resolves dosPath against the file system as it is now. A name that starts with "/" is a host
// path from the host root; one that starts with a backslash is on the current drive (the
// mapped drive whose directory holds the working directory, else the host root); one with a
// drive letter is on that drive. Components that match no entry keep the name as built, so a
// new file is created under it. A directory on the way that cannot be listed raises the
// listing's run-time error when neither the name as built nor its upper case is there.
HostPath ToHostPath(std::string_view dosPath, const Environment& environment);

// Where the file-exists test looked for a name it did not find, for the line on standard
// error: the host path as built and in the other case, and on which mapped drive; for an
// unmapped drive its letter and the mappings in force; for a file that is there, why it
// cannot be read.
std::string LookupText(std::string_view dosName, const Environment& environment);

// A drive letter and the host directory it stands for.
struct MappedDrive {
  char letter;  // upper case
  std::string directory;
};
// The drives mapped now, in the order given: TOLVANE_DRIVES, malformed entries left out. No
// list at all where the host's names are DOS names (Windows).
std::optional<std::vector<MappedDrive>> MappedDrives(const Environment& environment);

}  // namespace vigilor
