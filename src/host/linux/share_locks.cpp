// The DOS sharing modes on Linux, with open file description locks on the share byte (the
// convention of DOS emulators), and dosemu2's marks read through /proc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_facts.h"
#include "host/linux/dosemu_marks.h"
#include "host/linux/file_holders.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_member.h"
#include "host/posix/system_calls.h"

namespace vigilor::posix {

namespace {

// DOS emulators mark a deny mode with a lock on this byte, past any data.
constexpr off_t SharingByte = 0x100000000LL;
// A byte that no sharing convention uses, for the test that locks work at all.
constexpr off_t ProbeByte = 0x7FFFFFFF00000000LL;

// How file systems without working locks answer a lock call.
bool LocksUnsupported(int error) {
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == EIO;
}

// Every lock call goes through here: fcntl with an open file description lock command.
int LockCall(int descriptor, int command, struct flock& lock) {
  return RetryAfterSignal([&] { return ::fcntl(descriptor, command, &lock); });
}

struct flock OneByte(short type, off_t offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  lock.l_pid = 0;
  return lock;
}

// A write lock on the sharing byte denies every open; a read lock denies an open that writes.
// The lock found, if any: F_UNLCK when the byte is free. A file system without locks has no
// conflicts to report.
struct flock ProbeSharingByte(int descriptor, const std::string& path, bool writing) {
  struct flock lock = OneByte(writing ? F_WRLCK : F_RDLCK, SharingByte);
  if (LockCall(descriptor, F_OFD_GETLK, lock) == -1) {
    if (LocksUnsupported(errno)) return OneByte(F_UNLCK, SharingByte);
    Fail(HostCall::LockProbe, path, errno);
  }
  return lock;
}

std::vector<HeldMark> HeldMarksOfFile(FileIdentity file) {
  return HeldMarkDirectoriesOf(MarksRootInUse(), static_cast<dev_t>(file.device),
                               static_cast<ino_t>(file.file));
}

}  // namespace

// The emulators' two ways of showing their DOS programs' opens: the sharing byte (DOSBox-X,
// older dosemu) and the marks of dosemu2, which are weighed against the DOS open itself. Who
// holds the file is looked up only once the open is refused.
Sharing ProbeSharing(int descriptor, FileIdentity file, const std::string& path, bool writing,
                     ShareRequest share, DosAccess access, FileHolders& holders) {
  const struct flock found = ProbeSharingByte(descriptor, path, writing);
  if (found.l_type != F_UNLCK) {
    holders = {HolderOfShareByteLock(found)};
    return Sharing::ShareByteLocked;
  }
  const std::vector<HeldMark> held = HeldMarksOfFile(file);
  if (!MarksRefuse(KindsOf(held), share, access)) return Sharing::Free;
  holders = MarkHolders(held);
  return Sharing::MarkHeld;
}

FileHolders HoldersNow(int descriptor, FileIdentity file) {
  FileHolders holders;
  try {
    const struct flock found = ProbeSharingByte(descriptor, {}, true);
    if (found.l_type != F_UNLCK) holders.push_back(HolderOfShareByteLock(found));
  } catch (const HostFailure&) {
    // A probe that fails tells nothing of a holder; the marks may still.
  }
  const FileHolders marked = MarkHolders(HeldMarksOfFile(file));
  holders.insert(holders.end(), marked.begin(), marked.end());
  return holders;
}

// A deny mode is announced with a lock on the sharing byte, released when the file closes: a
// write lock denies reading, a read lock denies writing. The lock needs the access of its kind,
// so a deny mode the descriptor cannot show is announced as far as it can be (deny write on a
// write-only file, deny read on a read-only one, are not shown).
void AnnounceSharing(int descriptor, const std::string& path, ShareRequest share) {
  short type = F_UNLCK;
  if (share == ShareRequest::DenyReadWrite || share == ShareRequest::DenyRead) type = F_WRLCK;
  if (share == ShareRequest::DenyWrite) type = F_RDLCK;
  if (type == F_UNLCK) return;
  struct flock lock = OneByte(type, SharingByte);
  if (LockCall(descriptor, F_OFD_SETLK, lock) == -1) {
    if (errno == EBADF || LocksUnsupported(errno)) return;
    // EAGAIN or EACCES: another opener's lock refuses this deny mode.
    Fail(HostCall::Lock, path, errno);
  }
}

bool SharingSeenAcross(int holder, int observer, const std::string& path) {
  // Only the answers of a file system without locks mean no sharing support; any other
  // failure (too many open files, say) is an error of its own, not a missing feature.
  const auto unsupportedOrRaise = [&](int error) {
    if (LocksUnsupported(error)) return false;
    Fail(HostCall::ShareTest, path, error);
  };
  struct flock lock = OneByte(F_RDLCK, ProbeByte);
  if (LockCall(holder, F_OFD_SETLK, lock) == -1) return unsupportedOrRaise(errno);
  struct flock seen = OneByte(F_WRLCK, ProbeByte);
  const int looked = LockCall(observer, F_OFD_GETLK, seen);
  const int lookError = errno;
  struct flock release = OneByte(F_UNLCK, ProbeByte);
  LockCall(holder, F_OFD_SETLK, release);
  if (looked == -1) return unsupportedOrRaise(lookError);
  return seen.l_type == F_RDLCK;
}

}  // namespace vigilor::posix

namespace vigilor {

ShareByteAnswer HostShareByteHolder(const std::string& path) {
  const int descriptor = posix::RetryAfterSignal(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (descriptor == -1) return {};
  // A write lock asked for conflicts with a lock of either kind, so the answer names any.
  struct flock lock = posix::OneByte(F_WRLCK, posix::SharingByte);
  const int looked = posix::LockCall(descriptor, F_OFD_GETLK, lock);
  ::close(descriptor);
  if (looked == -1) return {};
  if (lock.l_type == F_UNLCK) return {true, std::nullopt};
  ShareByteHolder holder;
  holder.deniesReading = lock.l_type == F_WRLCK;
  // An open file description lock belongs to no process: F_OFD_GETLK says -1 for it.
  if (lock.l_pid > 0) holder.processId = lock.l_pid;
  return {true, holder};
}

}  // namespace vigilor
