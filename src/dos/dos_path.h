// DOS file names turned into host paths. On POSIX drive letters map through TOLVANE_DRIVES, both
// slashes separate and components match without regard to case; on Windows DOS paths are native.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"

namespace vigilor {

enum class PathOutcome { Mapped, UnmappedDrive };

struct HostPath {
  PathOutcome outcome = PathOutcome::Mapped;
  std::string path;  // valid when outcome is Mapped
};

// A host path is the host's own name for a file rather than a DOS name: it keeps its case, no
// DOS limit cuts it, and HostPathSeparator joins its components. POSIX: a name that starts
// with "/". Windows: one that starts with "/", or a UNC name ("\\server\share\dir", "\\?\...").
bool IsHostPath(std::string_view name);
// What joins a host path's components: "/", but on Windows the backslash after a UNC name (a
// "\\?\" name takes no other).
char HostPathSeparator(std::string_view hostPath);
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

// A drive letter and the host directory it stands for.
struct MappedDrive {
  char letter;  // upper case
  std::string directory;
};
// The drives mapped now, in the order given. POSIX: TOLVANE_DRIVES, malformed entries left out.
// Windows: no list at all, since DOS paths there are the system's own.
std::optional<std::vector<MappedDrive>> MappedDrives(const Environment& environment);

}  // namespace vigilor
