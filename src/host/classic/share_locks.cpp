// The DOS sharing modes with classic fcntl locks on the share byte, as every POSIX system
// keeps them. A classic lock belongs to the process, not to an open: the process never sees
// its own in F_GETLK, a second lock of its own on the byte replaces the first instead of
// conflicting with it, and any close of a descriptor of the file drops all of them. So the
// convention keeps the deny modes it shows itself, weighs an open against them as another
// opener's, keeps every descriptor of a file open while one of them stands, and tests the
// locks through a forked observer.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/host_facts.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_member.h"
#include "host/posix/share_byte.h"
#include "host/posix/system_calls.h"

namespace vigilor::classic {

namespace {

using posix::Fail;
using posix::LockCall;
using posix::LocksUnsupported;
using posix::OneByte;
using posix::RetryAfterSignal;
using posix::Sharing;
using posix::SharingByte;

FileHolder HolderOfLock(short type, long pid) {
  FileHolder holder;
  holder.kind = HoldKind::ClassicLock;
  holder.denyRead = type == F_WRLCK;
  // A holder on another machine (a lock through NFS) may show as 0.
  if (pid > 0) holder.pid = pid;
  return holder;
}

// A lock of the given type is in the way of a lock of the wanted type.
bool InTheWay(short held, short wanted) {
  return held == F_WRLCK || wanted == F_WRLCK;
}

std::optional<FileIdentity> IdentityOf(int descriptor) {
  struct stat info {};
  if (RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == -1) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// What the forked observer saw of the test lock: the result of its F_GETLK, its errno, and
// the lock it found.
struct Observed {
  int looked = -1;
  int error = 0;
  short type = F_UNLCK;
};

class ClassicLocks final : public posix::ShareConvention {
 public:
  int Open(const std::string& path, int flags) override {
    if (!kept_.empty()) {
      // The file's kept descriptor serves again: a second one would be one more to keep.
      // Looked at as the open would reach it: a link is no way to a file opened O_NOFOLLOW.
      struct stat info {};
      const bool follow = (flags & O_NOFOLLOW) == 0;
      if (RetryAfterSignal([&] {
            return follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
          }) == 0) {
        const FileIdentity file{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
        const auto again = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) {
          return kept.file == file && kept.flags == flags;
        });
        if (again != kept_.end() &&
            RetryAfterSignal([&] { return ::lseek(again->descriptor, 0, SEEK_SET); }) != -1) {
          const int descriptor = again->descriptor;
          kept_.erase(again);
          opened_.push_back({descriptor, flags});
          return descriptor;
        }
      }
    }
    const int descriptor =
        RetryAfterSignal([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
    if (descriptor != -1) opened_.push_back({descriptor, flags});
    return descriptor;
  }

  // close is not retried: on Linux the descriptor is gone even when it reports EINTR.
  int Close(int descriptor) override {
    const int flags = TakeOpened(descriptor);
    std::optional<FileIdentity> file;
    const auto own = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& shown) {
      return shown.descriptor == descriptor;
    });
    if (own != shown_.end()) {
      file = own->file;
      shown_.erase(own);
    } else if (!shown_.empty()) {
      file = IdentityOf(descriptor);
    }
    if (!file) return ::close(descriptor);
    if (ShowsOn(*file)) {
      kept_.push_back({descriptor, *file, flags});
      return 0;
    }
    // The program's last deny mode on the file goes: its kept descriptors may close now.
    for (auto kept = kept_.begin(); kept != kept_.end();) {
      if (kept->file == *file) {
        ::close(kept->descriptor);
        kept = kept_.erase(kept);
      } else {
        ++kept;
      }
    }
    return ::close(descriptor);
  }

  Sharing Probe(int descriptor, FileIdentity file, const std::string& path, bool writing,
                ShareRequest, DosAccess, FileHolders& holders) override {
    const short wanted = posix::ProbeLockType(writing);
    if (const std::optional<short> own = OwnInTheWay(file, wanted)) {
      holders = {HolderOfLock(*own, ::getpid())};
      return Sharing::ShareByteLocked;
    }
    const struct flock found = ProbeSharingByte(descriptor, path, wanted);
    if (found.l_type == F_UNLCK) return Sharing::Free;
    holders = {HolderOfLock(found.l_type, found.l_pid)};
    return Sharing::ShareByteLocked;
  }

  FileHolders HoldersNow(int descriptor, FileIdentity file) override {
    FileHolders holders;
    if (const std::optional<short> own = OwnInTheWay(file, F_WRLCK)) {
      holders.push_back(HolderOfLock(*own, ::getpid()));
    }
    try {
      const struct flock found = ProbeSharingByte(descriptor, {}, F_WRLCK);
      if (found.l_type != F_UNLCK) holders.push_back(HolderOfLock(found.l_type, found.l_pid));
    } catch (const HostFailure&) {
      // A probe that fails tells nothing of a holder.
    }
    return holders;
  }

  // As on Linux, a deny mode the descriptor cannot show (the lock needs the access of its
  // kind) is announced as far as it can be. The program's own deny modes refuse it as they
  // would on another opener's lock.
  void Announce(int descriptor, FileIdentity file, const std::string& path,
                ShareRequest share) override {
    const short type = posix::ShareLockType(share);
    if (type == F_UNLCK) return;
    if (OwnInTheWay(file, type)) Fail(HostCall::Lock, path, EAGAIN);
    struct flock lock = OneByte(type, SharingByte);
    if (LockCall(descriptor, F_SETLK, lock) == -1) {
      if (errno == EBADF || LocksUnsupported(errno)) return;
      // EAGAIN or EACCES: another opener's lock refuses this deny mode.
      Fail(HostCall::Lock, path, errno);
    }
    shown_.push_back({descriptor, file, type});
  }

  // The process never sees its own classic lock, so a forked child, another process, looks
  // for it through the descriptor it inherits.
  bool SeenAcross(const std::string& path) override {
    const int holder = Open(path, O_RDONLY | O_NONBLOCK);
    if (holder == -1) Fail(HostCall::Open, path, errno);
    struct flock lock = OneByte(F_RDLCK, posix::ProbeByte);
    Observed observed;
    if (LockCall(holder, F_SETLK, lock) == -1) {
      observed.error = errno;
    } else {
      observed = ObserveFromAChild(holder);
      struct flock release = OneByte(F_UNLCK, posix::ProbeByte);
      LockCall(holder, F_SETLK, release);
    }
    Close(holder);
    if (observed.looked != -1) return observed.type == F_RDLCK;
    // Only the answers of a file system without locks mean no sharing support; any other
    // failure (too many processes, say) is an error of its own, not a missing feature.
    if (LocksUnsupported(observed.error)) return false;
    Fail(HostCall::ShareTest, path, observed.error);
  }

  // The file service, a forked child, closes the descriptors it inherits: it starts with no
  // opens and no deny modes of its own (a classic lock is not inherited).
  void ForgetFrom(int lowest) {
    const auto from = [&](const auto& entry) { return entry.descriptor >= lowest; };
    std::erase_if(shown_, from);
    std::erase_if(opened_, from);
    std::erase_if(kept_, from);
  }

 private:
  struct Shown {
    int descriptor;
    FileIdentity file;
    short type;
  };
  struct Opened {
    int descriptor;
    int flags;
  };
  struct Kept {
    int descriptor;
    FileIdentity file;
    int flags;
  };

  // A write lock on the sharing byte denies every open; a read lock denies an open that
  // writes. The lock found, if any: F_UNLCK when the byte is free. A file system without
  // locks has no conflicts to report.
  static struct flock ProbeSharingByte(int descriptor, const std::string& path, short wanted) {
    struct flock lock = OneByte(wanted, SharingByte);
    if (LockCall(descriptor, F_GETLK, lock) == -1) {
      if (LocksUnsupported(errno)) return OneByte(F_UNLCK, SharingByte);
      Fail(HostCall::LockProbe, path, errno);
    }
    return lock;
  }

  // The child only locks, writes and exits: calls that are safe after a fork in a process
  // with threads.
  static Observed ObserveFromAChild(int holder) {
    Observed observed;
    int channel[2];
    if (::pipe(channel) == -1) {
      observed.error = errno;
      return observed;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      Observed seen;
      struct flock lock = OneByte(F_WRLCK, posix::ProbeByte);
      seen.looked = LockCall(holder, F_GETLK, lock);
      seen.error = errno;
      seen.type = lock.l_type;
      const ssize_t written = ::write(channel[1], &seen, sizeof seen);
      ::_exit(written == sizeof seen ? 0 : 1);
    }
    const int forkError = errno;
    ::close(channel[1]);
    if (child == -1) {
      ::close(channel[0]);
      observed.error = forkError;
      return observed;
    }
    const ssize_t count =
        RetryAfterSignal([&] { return ::read(channel[0], &observed, sizeof observed); });
    ::close(channel[0]);
    int status = 0;
    RetryAfterSignal([&] { return ::waitpid(child, &status, 0); });
    // An observer that says nothing is no answer of a file system without locks.
    if (count != sizeof observed) observed = {-1, ECHILD, F_UNLCK};
    return observed;
  }

  int TakeOpened(int descriptor) {
    const auto opened = std::find_if(opened_.begin(), opened_.end(), [&](const Opened& entry) {
      return entry.descriptor == descriptor;
    });
    if (opened == opened_.end()) return 0;
    const int flags = opened->flags;
    opened_.erase(opened);
    return flags;
  }

  bool ShowsOn(FileIdentity file) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [&](const Shown& shown) { return shown.file == file; });
  }

  // The program's own deny mode on the file that is in the way of a lock of the wanted type.
  std::optional<short> OwnInTheWay(FileIdentity file, short wanted) const {
    for (const Shown& shown : shown_) {
      if (shown.file == file && InTheWay(shown.type, wanted)) return shown.type;
    }
    return std::nullopt;
  }

  std::vector<Shown> shown_;    // the deny modes the program shows, one for each open
  std::vector<Opened> opened_;  // what each open descriptor was opened with
  std::vector<Kept> kept_;      // closed, but kept open for a deny mode on their file
};

}  // namespace

}  // namespace vigilor::classic

namespace vigilor {

namespace {
classic::ClassicLocks& Locks() {
  static classic::ClassicLocks locks;
  return locks;
}
}  // namespace

posix::ShareConvention& posix::Shares() {
  return Locks();
}

void posix::CloseDescriptorsFrom(int lowest) {
  Locks().ForgetFrom(lowest);
  const long highest = ::sysconf(_SC_OPEN_MAX);
  for (long descriptor = lowest; descriptor < (highest > 0 ? highest : 1024); ++descriptor) {
    ::close(static_cast<int>(descriptor));
  }
}

// The same look as a refused open's, through the convention, so that a deny mode of the
// program's on the file outlives it.
ShareByteAnswer HostShareByteHolder(const std::string& path) {
  posix::ShareConvention& shares = posix::Shares();
  const int descriptor = shares.Open(path, O_RDONLY | O_NONBLOCK);
  if (descriptor == -1) return {};
  // A write lock asked for conflicts with a lock of either kind, so the answer names any.
  struct flock lock = posix::OneByte(F_WRLCK, posix::SharingByte);
  ShareByteAnswer answer{posix::LockCall(descriptor, F_GETLK, lock) != -1, std::nullopt};
  shares.Close(descriptor);
  if (answer.looked && lock.l_type != F_UNLCK) {
    const FileHolder found = classic::HolderOfLock(lock.l_type, lock.l_pid);
    answer.holder = {found.denyRead, found.pid > 0 ? std::optional<long>(found.pid) : std::nullopt};
  }
  return answer;
}

}  // namespace vigilor
