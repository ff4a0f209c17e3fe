// The host's names for files, and the looks at the file system that the mapping of DOS names
// onto them needs (dos/dos_path.h): a listing, whether an entry is there, the working directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_error.h"

namespace vigilor {

// A host path is the host's own name for a file rather than a DOS name: it keeps its case, no
// DOS limit cuts it, and HostPathSeparator joins its components. POSIX: a name that starts
// with "/". Windows: one that starts with "/", or a UNC name ("\\server\share\dir", "\\?\...").
bool IsHostPath(std::string_view name);
// What joins a host path's components: "/", but on Windows the backslash after a UNC name (a
// "\\?\" name takes no other).
char HostPathSeparator(std::string_view hostPath);
// True where the host's own names have drive letters and match without regard to case
// (Windows): a DOS name is then a host name as it stands. Known when the program is built, so
// that a host whose names are DOS names carries no code of the mapping (dos/dos_path.cpp).
#if defined(_WIN32)
inline constexpr bool HostNamesAreDosNames = true;
#else
inline constexpr bool HostNamesAreDosNames = false;
#endif
// The name as the host's calls take it: on Windows a path past the system's limit in the
// "\\?\" form; elsewhere the name itself.
std::string HostNativeName(std::string name);

// True when path names a directory entry of any kind (a dangling link too).
bool HostEntryExists(const std::string& path);
// True when the directory that would hold the file path names is there.
bool HostHoldingDirectoryExists(const std::string& path);

// The looks that the mapping of DOS names needs, defined by the hosts whose names are not DOS
// names (the POSIX family) and used by no other.
//
// Hands each name in a directory to visit, in the listing's order; the cause that it cannot be
// listed (after the names read before the failure), or none. The names are not kept: a name is
// valid only during its visit.
std::optional<HostCause> ListHostDirectory(const std::string& directory,
                                           const std::function<void(std::string_view)>& visit);
// The working directory, absolute; empty when the host cannot tell.
std::string HostWorkingDirectory();
// The path with its links and dots resolved as far as it exists; none when that fails.
std::optional<std::string> HostResolvedPath(const std::string& path);

}  // namespace vigilor
