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
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file.h"

namespace vigilor::posix {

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

// A file system object as /proc/locks names it: the device's major and minor numbers, the inode.
struct LockedObject {
  unsigned major = 0;
  unsigned minor = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const LockedObject&) const = default;
};

// The objects that some process holds a flock on, from the text of /proc/locks; waiters
// (lines with "->") hold nothing.
std::vector<LockedObject> HeldFlocks(std::string_view procLocks);

// True when the held marks of a file refuse a DOS open with this sharing mode and access, as
// dosemu2 decides for its own opens.
bool MarksRefuse(HeldMarks held, ShareRequest share, DosAccess access);

// The held marks that name the file of this device and inode, in /tmp/dosemu2_sh/ and
// /tmp/dosemu2_*/dosemu2_sh/. Any failure to look (no /proc, a directory that cannot be
// listed) means no marks.
HeldMarks HeldMarksOf(dev_t device, ino_t inode);

// The suffix that names a mark of this kind (".denyR", ...).
std::string_view MarkSuffix(MarkKind kind);

// Where marks are looked for (the places found, /tmp/dosemu2_sh/ always among them) and the
// paths of the marks some process holds now, whatever file they name.
struct MarkCensus {
  std::vector<std::string> places;
  std::vector<std::string> held;
};
MarkCensus CensusOfMarks();

}  // namespace vigilor::posix
