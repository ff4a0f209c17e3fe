// What the POSIX family asks of its member for one system (host/linux/, or a new
// host/<system>/): the few things POSIX leaves to each system. Everything else of the POSIX
// host is in host/posix/ and compiles as strict POSIX.
#pragma once

#include <poll.h>
#include <time.h>

#include <memory>
#include <span>
#include <string>

#include "host/file_holders.h"
#include "host/host_file.h"

namespace vigilor::posix {

// The signals beyond POSIX's whose default action ends the process on this system: each
// restores the terminal and then takes that action, as the POSIX ones do.
std::span<const int> MemberFatalSignals();

// Waits until the descriptor is ready or the timeout has passed, with the system's finest
// wait: the result of poll (1 ready, 0 timed out, -1 with errno, EINTR for a signal).
int WaitForDescriptor(pollfd& descriptor, const timespec& timeout);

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

// The DOS sharing convention on this system's file systems: how a deny mode of another opener
// (a DOS emulator's) is seen, and how the program's own is shown.
// Free, or which sign of another opener's deny mode refuses the open.
enum class Sharing { Free, ShareByteLocked, MarkHeld };
// Whether an open of the file at path, already made on descriptor (file: what the open's
// status gave), conflicts with a deny mode that another opener shows; writing is the host
// open's, access the DOS open's. A failure of the look is raised with its cause. On a
// conflict, holders says who shows it, as far as the system can tell.
Sharing ProbeSharing(int descriptor, FileIdentity file, const std::string& path, bool writing,
                     ShareRequest share, DosAccess access, FileHolders& holders);
// Who holds the file open on descriptor (file: its identity) against any open now: a lock on
// the share byte, held marks, whatever they refuse. Never raises.
FileHolders HoldersNow(int descriptor, FileIdentity file);
// Shows the deny mode of this open to other openers while the descriptor stays open.
void AnnounceSharing(int descriptor, const std::string& path, ShareRequest share);
// Whether a sharing mark taken through holder is seen through observer, two opens of the file
// at path: false where the file system has no locks; any other failure is raised.
bool SharingSeenAcross(int holder, int observer, const std::string& path);

}  // namespace vigilor::posix
