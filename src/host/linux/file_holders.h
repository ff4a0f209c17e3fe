// Who holds a file on Linux: the process of a classic lock on the share byte (an open file
// description lock has none), and the processes that claim dosemu2's held marks of the file
// (each leaves an LCK..<pid>_<random> file in the mark's directory), each with its command
// name from /proc.
#pragma once

#include <fcntl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_holders.h"
#include "host/linux/dosemu_marks.h"

namespace vigilor::linux_host {

// The pid that a claimer's file in a mark's directory names: "LCK..4242_aB3dEf" is 4242. None
// for any other name.
std::optional<long> ClaimerPid(std::string_view entryName);

// The pids of the LCK.. files in a mark's directory, in ascending order without repeats;
// none when it cannot be listed.
std::vector<long> ClaimersOf(const std::string& markDirectory);

// A process's command name, from <proc>/<pid>/comm without its line end, as the process chose
// it (HoldersText makes it safe for a line); empty when it cannot be read (another user's process
// under hidepid, a process that has ended, another PID namespace's).
std::string CommandNameOf(long pid, const std::string& proc = "/proc");

// The holder of the lock that F_OFD_GETLK found on the share byte: a classic lock names its
// process, an open file description lock answers -1.
FileHolder HolderOfShareByteLock(const struct flock& found);

// The holders of a file's held marks, one per running process that claims any of them, with
// the marks it claims in the order of MarkKind; marks that no running process's LCK.. file
// claims go to a holder without a pid; the LCK.. files of processes that have ended are only
// counted, in a last holder of the kind EndedClaims.
FileHolders MarkHolders(const std::vector<HeldMark>& held);

}  // namespace vigilor::linux_host
