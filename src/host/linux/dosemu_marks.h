// The marks of dosemu2: it keeps nothing on a data file, but marks each part of a DOS open
// (its sharing mode, its deny modes, its access) as a directory under /tmp that it holds with a
// shared flock while the file is open. The program only reads them (listings, stat,
// /proc/locks) and never creates, locks or removes anything there: a trial lock on a mark can
// give a node a sharing violation.
#pragma once

#include <sys/types.h>

#include <bitset>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file.h"

namespace vigilor::linux_host {

// One part of a dosemu2 open, named by the suffix of its mark. The bare mark (no suffix) only
// says that the file is open, which refuses nothing, so it is not read.
enum class MarkKind : unsigned {
  Compat,     // ".compat": a compatibility-mode open
  NonCompat,  // ".noncompat": an open with a sharing mode
  DenyRead,   // ".denyR"
  DenyWrite,  // ".denyW"
  Read,       // ".R": the open reads
  Write,      // ".W": the open writes
};
inline constexpr std::size_t MarkKindCount = 6;
using HeldMarks = std::bitset<MarkKindCount>;

struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  auto operator<=>(const DeviceNumber&) const = default;
};

// A file system object as /proc/locks names it: its superblock's device and the inode.
struct LockedObject {
  DeviceNumber device;
  std::uint64_t inode = 0;
  auto operator<=>(const LockedObject&) const = default;
};

// A held shared flock: its object and the process that took it (0 where none is shown).
struct SharedFlock {
  LockedObject object;
  long pid = 0;
  bool operator==(const SharedFlock&) const = default;
};

// The lock of a line of /proc/locks when the line is a held shared flock ("FLOCK ... READ"),
// the only kind of lock that holds a mark: an exclusive one is another dosemu2 testing the
// mark, and a waiter ("->") holds nothing.
std::optional<SharedFlock> SharedFlockOf(std::string_view line);

// The device ("major:minor", the superblock's) of the mount with this id, from the text of
// /proc/self/mountinfo.
std::optional<DeviceNumber> MountDevice(std::string_view mountInfo, std::uint64_t mountId);

// How the path in a mark's name is followed to its file. A mark names a host file of a DOS
// drive, never a process's view of itself, so the magic links of /proc are not followed.
enum class MarkResolution {
  NoMagicLinks,  // openat2 with RESOLVE_NO_MAGICLINKS
  AvoidingProc,  // for a kernel without openat2: link by link, nothing on /proc
};
// The device and inode of the file a marked path names; none when it names none that way.
std::optional<LockedObject> FileOfMarkedPath(const std::string& path, MarkResolution resolution);

// True when the held marks of a file refuse a DOS open with this sharing mode and access, as
// dosemu2 decides for its own opens.
bool MarksRefuse(HeldMarks held, ShareRequest share, DosAccess access);

// Where dosemu2 keeps its places, whatever TMPDIR says.
inline constexpr std::string_view DosemuMarksRoot = "/tmp";

// A held mark of a file: its kind and its directory, where the LCK.. files of the processes
// that claimed it lie.
struct HeldMark {
  MarkKind kind;
  std::string directory;
};

// The held marks that name the file of this device and inode, in <root>/dosemu2_sh/ and
// <root>/dosemu2_*/dosemu2_sh/, in the order of the places' listings. /proc/locks is read only
// when some mark there names the file. Any failure to look (no /proc, a directory that cannot
// be listed) means no marks.
std::vector<HeldMark> HeldMarkDirectoriesOf(const std::string& root, dev_t device, ino_t inode);
// The same, as the kinds held.
HeldMarks HeldMarksOf(const std::string& root, dev_t device, ino_t inode);
HeldMarks KindsOf(const std::vector<HeldMark>& marks);

// The root that the host's opens look for marks under: DosemuMarksRoot, unless a test has
// given a tree of its own. Returns the root it replaces.
std::string UseMarksRoot(std::string root);
const std::string& MarksRootInUse();

// The suffix that names a mark of this kind (".denyR", ...).
std::string_view MarkSuffix(MarkKind kind);

// Where marks are looked for under root (the places found, <root>/dosemu2_sh/ always among
// them) and the paths of the marks some process holds now, whatever file they name.
struct MarkCensus {
  std::vector<std::string> places;
  std::vector<std::string> held;
};
MarkCensus CensusOfMarks(const std::string& root);

}  // namespace vigilor::linux_host
