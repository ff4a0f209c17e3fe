#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/posix/system_calls.h"
#include "platform/run_time_error.h"

namespace vigilor {

using posix::RetryAfterSignal;

namespace {

// DOS emulators mark a deny mode with a lock on this byte, past any data.
constexpr off_t SharingByte = 0x100000000LL;
// A byte that no sharing convention uses, for the test that locks work at all.
constexpr off_t ProbeByte = 0x7FFFFFFF00000000LL;

constexpr std::array<HostErrorMapping, 20> ErrnoMappings{{
    {ENOENT, ErrorNumbers::PathNotFound},
    {ENOTDIR, ErrorNumbers::PathNotFound},
    {ELOOP, ErrorNumbers::PathNotFound},
    {EMFILE, ErrorNumbers::TooManyFiles},
    {ENFILE, ErrorNumbers::TooManyFiles},
    {EACCES, ErrorNumbers::PathFileAccessError},
    {EPERM, ErrorNumbers::PathFileAccessError},
    {EISDIR, ErrorNumbers::PathFileAccessError},
    {EROFS, ErrorNumbers::PathFileAccessError},
    {EBUSY, ErrorNumbers::PermissionDenied},
    {ETXTBSY, ErrorNumbers::PermissionDenied},
    {EWOULDBLOCK, ErrorNumbers::PermissionDenied},  // a lease held by another opener
    {ENOSPC, ErrorNumbers::DiskFull},
    {EDQUOT, ErrorNumbers::DiskFull},
    {EFBIG, ErrorNumbers::DiskFull},
    {EIO, ErrorNumbers::DeviceIoError},
    {ENOMEM, ErrorNumbers::OutOfMemory},
    {ENAMETOOLONG, ErrorNumbers::BadFileName},
    {ENXIO, ErrorNumbers::DeviceUnavailable},
    {ENODEV, ErrorNumbers::DeviceUnavailable},
}};

[[noreturn]] void RaiseForErrno(int error, int otherwise) {
  throw RunTimeError(MapHostError(ErrnoMappings, error, otherwise));
}

int OpenDescriptor(const std::string& path, int flags) {
  return RetryAfterSignal([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
}

void CloseDescriptor(int descriptor) {
  // close is not retried: on Linux the descriptor is gone even when it reports EINTR.
  if (descriptor >= 0) ::close(descriptor);
}

// Closes a descriptor on every way out of an open that fails half-way.
class DescriptorGuard {
 public:
  explicit DescriptorGuard(int descriptor) : descriptor_(descriptor) {}
  ~DescriptorGuard() { CloseDescriptor(descriptor_); }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  int Get() const { return descriptor_; }
  int Release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// How file systems without working locks answer a lock call.
bool LocksUnsupported(int error) {
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == EIO;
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

enum class Sharing { Free, Conflict };

// A write lock on the sharing byte denies every open; a read lock denies an open that writes.
// A file system without locks has no conflicts to report.
Sharing ProbeSharing(int descriptor, bool writing) {
  struct flock lock = OneByte(writing ? F_WRLCK : F_RDLCK, SharingByte);
  if (RetryAfterSignal([&] { return ::fcntl(descriptor, F_OFD_GETLK, &lock); }) == -1) {
    if (LocksUnsupported(errno)) return Sharing::Free;
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
  return lock.l_type == F_UNLCK ? Sharing::Free : Sharing::Conflict;
}

// The missing-file error: 53 where the directory exists, 76 where it does not.
int MissingFileError(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat info {};
  if (RetryAfterSignal([&] { return ::stat(directory.c_str(), &info); }) == 0 &&
      S_ISDIR(info.st_mode)) {
    return ErrorNumbers::FileNotFound;
  }
  return ErrorNumbers::PathNotFound;
}

// Only regular files are files here: a directory cannot be opened as one, and a FIFO or a
// device would stall or misbehave.
bool IsRegularFile(int descriptor) {
  struct stat info {};
  return RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The sharing mode is not asked for: a deny-none open announces nothing, and the program opens
// every file deny-none.
HostFile::HostFile(const std::string& path, HostOpenMode mode, HostSharing) {
  const bool writing = mode == HostOpenMode::WriteTruncating || mode == HostOpenMode::Appending;
  // Not blocking on open keeps a FIFO or a leased file from stalling the program.
  int flags = (writing ? O_WRONLY : O_RDONLY) | O_NONBLOCK;
  if (mode == HostOpenMode::Appending) flags |= O_APPEND;
  int descriptor = OpenDescriptor(path, flags);
  // Created only when missing, so an existing file opens without any right to create.
  if (descriptor == -1 && errno == ENOENT && mode != HostOpenMode::ReadExisting) {
    descriptor = OpenDescriptor(path, flags | O_CREAT);
  }
  if (descriptor == -1) {
    if (errno == ENOENT) {
      throw RunTimeError(mode == HostOpenMode::ReadExisting ? MissingFileError(path)
                                                            : ErrorNumbers::PathNotFound);
    }
    RaiseForErrno(errno, ErrorNumbers::PathFileAccessError);
  }
  DescriptorGuard guard(descriptor);
  if (!IsRegularFile(descriptor)) throw RunTimeError(ErrorNumbers::PathFileAccessError);
  if (ProbeSharing(descriptor, writing) == Sharing::Conflict) {
    throw RunTimeError(ErrorNumbers::PermissionDenied);
  }
  const int statusFlags = mode == HostOpenMode::Appending ? O_APPEND : 0;
  if (RetryAfterSignal([&] { return ::fcntl(descriptor, F_SETFL, statusFlags); }) == -1) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
  // Truncated only after the probe, so a refused open leaves another holder's data alone.
  if (mode == HostOpenMode::WriteTruncating &&
      RetryAfterSignal([&] { return ::ftruncate(descriptor, 0); }) == -1) {
    RaiseForErrno(errno, ErrorNumbers::PathFileAccessError);
  }
  if (mode == HostOpenMode::Appending &&
      RetryAfterSignal([&] { return ::lseek(descriptor, 0, SEEK_END); }) == -1) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
  descriptor_ = guard.Release();
}

void HostFile::CloseQuietly() noexcept {
  CloseDescriptor(static_cast<int>(std::exchange(descriptor_, -1)));
}

std::size_t HostFile::ReadSome(std::int64_t offset, char* into, std::size_t length) {
  const ssize_t count = RetryAfterSignal(
      [&] { return ::pread(static_cast<int>(descriptor_), into, length, offset); });
  if (count == -1) RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  return static_cast<std::size_t>(count);
}

void HostFile::Write(std::string_view data) {
  written_ = true;
  while (!data.empty()) {
    const ssize_t count = RetryAfterSignal(
        [&] { return ::write(static_cast<int>(descriptor_), data.data(), data.size()); });
    if (count == -1) RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
    data.remove_prefix(static_cast<std::size_t>(count));
  }
}

void HostFile::SeekTo(std::int64_t offset) {
  if (RetryAfterSignal([&] { return ::lseek(static_cast<int>(descriptor_), offset, SEEK_SET); }) ==
      -1) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
}

std::int64_t HostFile::Offset() {
  const off_t offset =
      RetryAfterSignal([&] { return ::lseek(static_cast<int>(descriptor_), 0, SEEK_CUR); });
  if (offset == -1) RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  return offset;
}

std::int64_t HostFile::Size() {
  struct stat info {};
  if (RetryAfterSignal([&] { return ::fstat(static_cast<int>(descriptor_), &info); }) == -1) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
  return info.st_size;
}

void HostFile::Close() {
  const auto descriptor = static_cast<int>(std::exchange(descriptor_, -1));
  if (descriptor < 0) return;
  // A network file system may report a failed write only here.
  if (::close(descriptor) == -1 && written_ && errno != EINTR) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
}

bool HostCanOpenForReading(const std::string& path) {
  DescriptorGuard guard(OpenDescriptor(path, O_RDONLY | O_NONBLOCK));
  if (guard.Get() == -1 || !IsRegularFile(guard.Get())) return false;
  try {
    return ProbeSharing(guard.Get(), false) == Sharing::Free;
  } catch (const RunTimeError&) {
    return false;
  }
}

bool HostShareInstalled(const std::string& path) {
  DescriptorGuard holder(OpenDescriptor(path, O_RDONLY | O_NONBLOCK));
  DescriptorGuard observer(OpenDescriptor(path, O_RDONLY | O_NONBLOCK));
  if (holder.Get() == -1 || observer.Get() == -1) return false;
  struct flock lock = OneByte(F_RDLCK, ProbeByte);
  if (RetryAfterSignal([&] { return ::fcntl(holder.Get(), F_OFD_SETLK, &lock); }) == -1)
    return false;
  struct flock seen = OneByte(F_WRLCK, ProbeByte);
  const bool visible =
      RetryAfterSignal([&] { return ::fcntl(observer.Get(), F_OFD_GETLK, &seen); }) == 0 &&
      seen.l_type == F_RDLCK;
  struct flock release = OneByte(F_UNLCK, ProbeByte);
  RetryAfterSignal([&] { return ::fcntl(holder.Get(), F_OFD_SETLK, &release); });
  return visible;
}

}  // namespace vigilor
