// What the host can tell about the files a run would open, for the set-up check: the file
// system a file lies on, who holds the sharing byte of a file, and where the marks of DOS
// emulators were looked for. Only looked at: nothing is locked, created or written, and no
// failure is raised (an answer that cannot be had is none).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host_error.h"

namespace vigilor {

// What a host path names now.
enum class PathKind { Nothing, File, Directory, Other };
PathKind HostPathKind(const std::string& path);
// Why a look at the path failed, when it failed otherwise than for a name that is not there (a
// name too long, a directory on the way that may not be searched); none when it did not.
std::optional<HostCause> HostPathLookFailure(const std::string& path);
// How long ago the file at path was last written, in seconds by the system's clock; none when
// that cannot be told.
std::optional<double> HostSecondsSinceWritten(const std::string& path);

enum class FileSystemKind { Local, Nfs, Cifs, Fuse, Network };

struct FileSystemFacts {
  std::string type;  // the host's own name for it: "ext4", "nfs4", "cifs", "NTFS", ...
  FileSystemKind kind = FileSystemKind::Local;
  std::string mountPoint;  // where it is mounted (POSIX), or the volume's root (Windows)
  std::string options;     // the mount's options as the host lists them, or empty
  // The options that decide what the program sees there, or empty.
  std::string optionsThatMatter;
  // What the share hides, one warning each with the setting that removes it: the nodes' holds
  // that cannot be seen from here, old bytes or names a client may serve.
  std::vector<std::string> warnings;
};

// The file system that holds path (a file or a directory).
std::optional<FileSystemFacts> HostFileSystemOf(const std::string& path);

// A lock held now on the sharing byte of a file by another opener.
struct ShareByteHolder {
  bool deniesReading = false;  // a write lock: deny read or deny all; a read lock: deny write
  // Whose it is: a classic lock names its process; an open file description lock none.
  std::optional<long> processId;
};
// Who holds the sharing byte of the file at path now: none held, or none to tell (a host that
// keeps no sharing byte, a file that cannot be opened).
struct ShareByteAnswer {
  bool looked = false;  // false: the host keeps no such byte, or the file could not be probed
  std::optional<ShareByteHolder> holder;
};
ShareByteAnswer HostShareByteHolder(const std::string& path);

// The marks of DOS emulators that keep sharing modes outside the file (dosemu2): where they
// were looked for, and which of them some process holds now.
struct MarksSurvey {
  bool kept = false;                // false: this host has no such marks
  std::vector<std::string> places;  // the directories looked in, found or not
  std::vector<std::string> held;    // the names of the marks held now, in every place
};
MarksSurvey HostMarksSurvey();
// The marks held now that name the file at path (".denyR", ".W", ...).
std::vector<std::string> HostHeldMarksOf(const std::string& path);

}  // namespace vigilor
