// The DOS sharing modes on Linux, with open file description locks on the share byte (the
// convention of DOS emulators), and dosemu2's marks read through /proc. An open file
// description lock belongs to its open, not to the process: the program's own opens see each
// other's, and closing one open of a file leaves the locks of the others, so descriptors
// open and close as they come.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_facts.h"
#include "host/linux/dosemu_marks.h"
#include "host/linux/file_holders.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_member.h"
#include "host/posix/share_byte.h"
#include "host/posix/system_calls.h"

namespace vigilor::linux_host {

namespace {

using posix::Fail;
using posix::LockCall;
using posix::LocksUnsupported;
using posix::OneByte;
using posix::RetryAfterSignal;
using posix::Sharing;
using posix::SharingByte;

// A write lock on the sharing byte denies every open; a read lock denies an open that writes.
// The lock found, if any: F_UNLCK when the byte is free. A file system without locks has no
// conflicts to report.
struct flock ProbeSharingByte(int descriptor, const std::string& path, bool writing) {
  struct flock lock = OneByte(posix::ProbeLockType(writing), SharingByte);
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

class OpenDescriptionLocks final : public posix::ShareConvention {
 public:
  int Open(const std::string& path, int flags) override {
    return RetryAfterSignal(
        [&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
  }

  // close is not retried: on Linux the descriptor is gone even when it reports EINTR.
  int Close(int descriptor) override { return ::close(descriptor); }

  // The emulators' two ways of showing their DOS programs' opens: the sharing byte
  // (DOSBox-X, older dosemu) and the marks of dosemu2, which are weighed against the DOS open
  // itself. Who holds the file is looked up only once the open is refused.
  Sharing Probe(int descriptor, FileIdentity file, const std::string& path, bool writing,
                ShareRequest share, DosAccess access, FileHolders& holders) override {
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

  FileHolders HoldersNow(int descriptor, FileIdentity file) override {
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

  // A deny mode is announced with a lock on the sharing byte, released when the file closes.
  // The lock needs the access of its kind, so a deny mode the descriptor cannot show is
  // announced as far as it can be (deny write on a write-only file, deny read on a read-only
  // one, are not shown).
  void Announce(int descriptor, FileIdentity, const std::string& path,
                ShareRequest share) override {
    const short type = posix::ShareLockType(share);
    if (type == F_UNLCK) return;
    struct flock lock = OneByte(type, SharingByte);
    if (LockCall(descriptor, F_OFD_SETLK, lock) == -1) {
      if (errno == EBADF || LocksUnsupported(errno)) return;
      // EAGAIN or EACCES: another opener's lock refuses this deny mode.
      Fail(HostCall::Lock, path, errno);
    }
  }

  // Two opens of the file stand for two openers: a lock of one open file description is in
  // the way of another's, the program's own included.
  bool SeenAcross(const std::string& path) override {
    const ClosedAtEnd holder(OpenForTest(path));
    const ClosedAtEnd observer(OpenForTest(path));
    return SeenThrough(holder.descriptor, observer.descriptor, path);
  }

 private:
  struct ClosedAtEnd {
    explicit ClosedAtEnd(int opened) : descriptor(opened) {}
    ~ClosedAtEnd() { ::close(descriptor); }
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;
    int descriptor;
  };

  int OpenForTest(const std::string& path) {
    const int descriptor = Open(path, O_RDONLY | O_NONBLOCK);
    if (descriptor == -1) Fail(HostCall::Open, path, errno);
    return descriptor;
  }

  static bool SeenThrough(int holder, int observer, const std::string& path) {
    // Only the answers of a file system without locks mean no sharing support; any other
    // failure (too many open files, say) is an error of its own, not a missing feature.
    const auto unsupportedOrRaise = [&](int error) {
      if (LocksUnsupported(error)) return false;
      Fail(HostCall::ShareTest, path, error);
    };
    struct flock lock = OneByte(F_RDLCK, posix::ProbeByte);
    if (LockCall(holder, F_OFD_SETLK, lock) == -1) return unsupportedOrRaise(errno);
    struct flock seen = OneByte(F_WRLCK, posix::ProbeByte);
    const int looked = LockCall(observer, F_OFD_GETLK, seen);
    const int lookError = errno;
    struct flock release = OneByte(F_UNLCK, posix::ProbeByte);
    LockCall(holder, F_OFD_SETLK, release);
    if (looked == -1) return unsupportedOrRaise(lookError);
    return seen.l_type == F_RDLCK;
  }
};

}  // namespace

}  // namespace vigilor::linux_host

namespace vigilor {

posix::ShareConvention& posix::Shares() {
  static linux_host::OpenDescriptionLocks locks;
  return locks;
}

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
