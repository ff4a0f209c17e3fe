// DOS file names turned into host paths: drive letters through TOLVANE_DRIVES, both slashes as
// separators, and every component matched against the directory without regard to case.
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
// new file is created under it.
HostPath ToHostPath(std::string_view dosPath, const Environment& environment);

}  // namespace vigilor
