// DOS file names turned into host paths. On POSIX drive letters map through TOLVANE_DRIVES, both
// slashes separate and components match without regard to case; on Windows DOS paths are native.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace vigilor {

enum class PathOutcome { Mapped, UnmappedDrive };

struct HostPath {
  PathOutcome outcome = PathOutcome::Mapped;
  std::string path;  // valid when outcome is Mapped
};

// A host path starts with "/": it keeps its case, and "/" joins its components.
inline bool IsHostPath(std::string_view name) {
  return !name.empty() && name.front() == '/';
}

// Resolves dosPath against the file system as it is now. A name that starts with "/" is a host
// path from the host root; one that starts with a backslash is on the current drive (the
// mapped drive whose directory holds the working directory, else the host root); one with a
// drive letter is on that drive. Components that match no entry keep the name as built, so a
// new file is created under it. A directory on the way that cannot be listed raises the
// listing's run-time error when neither the name as built nor its upper case is there.
HostPath ToHostPath(std::string_view dosPath, const Environment& environment);

}  // namespace vigilor
