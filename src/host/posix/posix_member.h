// What the POSIX family asks of its member for one system (host/linux/, or a new
// host/<system>/): the few things POSIX leaves to each system. Everything else of the POSIX
// host is in host/posix/ and compiles as strict POSIX.
#pragma once

#include <poll.h>
#include <time.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/file_holders.h"
#include "host/host_facts.h"
#include "host/host_file.h"
#include "host/host_memory.h"

namespace vigilor::posix {

// The signals beyond POSIX's whose default action ends the process on this system: each
// restores the terminal and then takes that action, as the POSIX ones do.
std::span<const int> MemberFatalSignals();

// Waits until the descriptor is ready or the timeout has passed, with the system's finest
// wait: the result of poll (1 ready, 0 timed out, -1 with errno, EINTR for a signal).
int WaitForDescriptor(pollfd& descriptor, const timespec& timeout);

// Sleeps until CLOCK_MONOTONIC reaches deadline, in one system call where the system has an
// absolute sleep: true at the deadline, false when a signal cut the sleep short.
bool SleepToDeadline(const timespec& deadline);

// A device that sounds tones: started at once, stopped by itself when the time is up.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts the tone (replacing one that sounds) and returns at once.
  virtual void Start(int frequency, double seconds) = 0;
  // Lets the sounding tone end, waiting at most the given time, then silences the device.
  virtual void Finish(double longestWaitSeconds) = 0;
};
// The system's speaker, when it has one this user may use; none otherwise (the terminal's
// bell stands in).
std::unique_ptr<Speaker> OpenSpeaker();

// What the allocator holds free and what the system can still give (HostMemory's heldFree and
// available; 0 where the system cannot tell). The stack is POSIX's.
HostMemory SystemMemory();

// Free, or which sign of another opener's deny mode refuses the open.
enum class Sharing { Free, ShareByteLocked, MarkHeld };

// The DOS sharing convention on this system's file systems: how a deny mode of another opener
// (a DOS emulator's) is seen, and how the program's own is shown. It opens and closes every
// descriptor the host holds on a file, since where locks belong to the process (classic fcntl
// locks) any close of a file drops all of the process's locks on it; and it tests by itself
// whether another opener sees its locks. One for the run: Shares().
class ShareConvention {
 public:
  virtual ~ShareConvention() = default;
  // open(2) of path with flags, O_CLOEXEC and O_NOCTTY added (mode 0666 for O_CREAT): the
  // descriptor, or -1 with errno.
  virtual int Open(const std::string& path, int flags) = 0;
  // Gives back a descriptor that Open returned (none for -1): the result of close, or 0 where
  // the convention keeps it open while a deny mode of the program's still needs it.
  virtual int Close(int descriptor) = 0;
  // Whether an open of the file at path, already made on descriptor (file: what the open's
  // status gave), conflicts with a deny mode that another opener shows; writing is the host
  // open's, access the DOS open's. A failure of the look is raised with its cause. On a
  // conflict, holders says who shows it, as far as the system can tell.
  virtual Sharing Probe(int descriptor, FileIdentity file, const std::string& path, bool writing,
                        ShareRequest share, DosAccess access, FileHolders& holders) = 0;
  // Who holds the file open on descriptor (file: its identity) against any open now: a lock
  // on the share byte, held marks, whatever they refuse. Never raises.
  virtual FileHolders HoldersNow(int descriptor, FileIdentity file) = 0;
  // Shows the deny mode of the open on descriptor (of file) to other openers while it stays
  // open; another opener's deny mode that refuses it is raised.
  virtual void Announce(int descriptor, FileIdentity file, const std::string& path,
                        ShareRequest share) = 0;
  // Whether a deny mode shown on the file at path is seen by another opener: false where the
  // file system has no locks; any other failure (the open among them) is raised.
  virtual bool SeenAcross(const std::string& path) = 0;
};
ShareConvention& Shares();

// The file system that holds a path: its kind, and its type and mount point as the system names
// them ("fuse.sshfs", "/mnt/bbs"), for the causes.
struct MountFacts {
  FileSystemKind kind = FileSystemKind::Local;
  std::string type;
  std::string mountPoint;
  std::string options;  // the mount's own and the file system's, as the table gives them
};
// What the system tells of the file system that holds an absolute path without a request to
// that file system (Linux: the mount table, a link on the way read only on a local mount);
// none where it cannot tell so (no /proc).
std::optional<MountFacts> MountFactsKnown(const std::string& path);
// The same asked of the path itself (statfs, of the nearest directory there for a path not
// there yet): a request to that file system, which only the file service makes.
MountFacts MountFactsAsked(const std::string& path);
// Closes every descriptor from lowest up (the file service keeps none of the program's).
void CloseDescriptorsFrom(int lowest);

}  // namespace vigilor::posix
