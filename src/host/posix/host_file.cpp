#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include "dos/run_time_error.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_member.h"
#include "host/posix/system_calls.h"

namespace vigilor {

using posix::RaiseForErrno;
using posix::RetryAfterSignal;

namespace {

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
  explicit DescriptorGuard(int descriptor) : descriptor(descriptor) {}
  ~DescriptorGuard() { CloseDescriptor(descriptor); }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  int Get() const { return descriptor; }
  int Release() { return std::exchange(descriptor, -1); }

 private:
  int descriptor;
};

struct stat StatusOf(int descriptor) {
  struct stat info {};
  if (RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == -1) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
  return info;
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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

// A read or write of an open file that another's lock refuses (a CIFS mount answers so for a
// node's byte-range lock) is a lock violation, as on DOS: the conflict the handler retries.
// From an open, EACCES stays an access error.
[[noreturn]] void RaiseForTransferError(int error) {
  if (error == EACCES || error == EAGAIN) throw RunTimeError(ErrorNumbers::PermissionDenied);
  RaiseForErrno(error, ErrorNumbers::DeviceIoError);
}

// A file the program writes has one name: a second one (a hard link) may be any other file's,
// one the run has not reached yet included, which the write would change.
bool HasOtherNames(int descriptor) {
  struct stat info {};
  return RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == -1 || info.st_nlink > 1;
}

// Only regular files are files here: a directory cannot be opened as one, and a FIFO or a
// device would stall or misbehave.
bool IsRegularFile(int descriptor) {
  struct stat info {};
  return RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void posix::RaiseForErrno(int error, int otherwise) {
  throw RunTimeError(MapHostError(ErrnoMappings, error, otherwise));
}

struct HostFile::Native {
  explicit Native(int openDescriptor) : descriptor(openDescriptor) {}
  ~Native() { CloseDescriptor(descriptor); }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  int descriptor;
  bool written = false;
};

HostFile::HostFile() = default;

HostFile::HostFile(const std::string& path, HostOpenMode mode, ShareRequest share,
                   DosAccess access) {
  const bool writing = mode == HostOpenMode::WriteTruncating || mode == HostOpenMode::Appending;
  // Not blocking on open keeps a FIFO or a leased file from stalling the program.
  int flags = (writing ? O_WRONLY : O_RDONLY) | O_NONBLOCK;
  if (mode == HostOpenMode::Appending) flags |= O_APPEND;
  // A file the program writes is never reached through a link that someone else may have put
  // in its place: the write would land in, or create, the file the link names.
  if (writing) flags |= O_NOFOLLOW;
  int descriptor = OpenDescriptor(path, flags);
  // Created only when missing, so an existing file opens without any right to create.
  if (descriptor == -1 && errno == ENOENT && mode != HostOpenMode::ReadExisting) {
    descriptor = OpenDescriptor(path, flags | O_CREAT);
  }
  if (descriptor == -1) {
    if (writing && errno == ELOOP) throw RunTimeError(ErrorNumbers::PathFileAccessError);
    if (errno == ENOENT) {
      throw RunTimeError(mode == HostOpenMode::ReadExisting ? MissingFileError(path)
                                                            : ErrorNumbers::PathNotFound);
    }
    RaiseForErrno(errno, ErrorNumbers::PathFileAccessError);
  }
  DescriptorGuard guard(descriptor);
  if (!IsRegularFile(descriptor) || (writing && HasOtherNames(descriptor))) {
    throw RunTimeError(ErrorNumbers::PathFileAccessError);
  }
  FileHolders holders;
  if (posix::ProbeSharing(descriptor, writing, share, access, holders) ==
      posix::Sharing::Conflict) {
    throw RunTimeError(ErrorNumbers::PermissionDenied, std::move(holders));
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
  posix::AnnounceSharing(descriptor, share);
  native_ = std::make_unique<Native>(guard.Release());
}

HostFile::~HostFile() = default;
HostFile::HostFile(HostFile&& other) noexcept = default;
HostFile& HostFile::operator=(HostFile&& other) noexcept = default;

std::size_t HostFile::ReadSome(std::int64_t offset, char* into, std::size_t length) {
  const int descriptor = Opened().descriptor;
  const ssize_t count = RetryAfterSignal(
      [&] { return ::pread(descriptor, into, length, static_cast<off_t>(offset)); });
  if (count == -1) RaiseForTransferError(errno);
  return static_cast<std::size_t>(count);
}

void HostFile::Write(std::string_view data) {
  const int descriptor = Opened().descriptor;
  native_->written = true;
  while (!data.empty()) {
    const ssize_t count =
        RetryAfterSignal([&] { return ::write(descriptor, data.data(), data.size()); });
    if (count == -1) RaiseForTransferError(errno);
    data.remove_prefix(static_cast<std::size_t>(count));
  }
}

void HostFile::SeekTo(std::int64_t offset) {
  const int descriptor = Opened().descriptor;
  if (RetryAfterSignal([&] { return ::lseek(descriptor, offset, SEEK_SET); }) == -1) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
}

std::int64_t HostFile::Offset() {
  const int descriptor = Opened().descriptor;
  const off_t offset = RetryAfterSignal([&] { return ::lseek(descriptor, 0, SEEK_CUR); });
  if (offset == -1) RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  return offset;
}

std::int64_t HostFile::Size() {
  return StatusOf(Opened().descriptor).st_size;
}

FileIdentity HostFile::Identity() {
  return IdentityOf(StatusOf(Opened().descriptor));
}

void HostFile::Close() {
  if (!native_) return;
  const int descriptor = std::exchange(native_->descriptor, -1);
  const bool written = native_->written;
  native_.reset();
  // A network file system may report a failed write only here.
  if (::close(descriptor) == -1 && written && errno != EINTR) {
    RaiseForErrno(errno, ErrorNumbers::DeviceIoError);
  }
}

bool HostCanOpenForReading(const std::string& path) {
  DescriptorGuard guard(OpenDescriptor(path, O_RDONLY | O_NONBLOCK));
  if (guard.Get() == -1 || !IsRegularFile(guard.Get())) return false;
  try {
    FileHolders holders;
    return posix::ProbeSharing(guard.Get(), false, ShareRequest::DenyNone, DosAccess::Read,
                               holders) == posix::Sharing::Free;
  } catch (const RunTimeError&) {
    return false;
  }
}

bool HostShareInstalled(const std::string& path) {
  const auto openForProbe = [&] {
    const int descriptor = OpenDescriptor(path, O_RDONLY | O_NONBLOCK);
    if (descriptor == -1 && errno == ENOENT) throw RunTimeError(MissingFileError(path));
    if (descriptor == -1) RaiseForErrno(errno, ErrorNumbers::PathFileAccessError);
    return descriptor;
  };
  DescriptorGuard holder(openForProbe());
  DescriptorGuard observer(openForProbe());
  return posix::SharingSeenAcross(holder.Get(), observer.Get());
}

FileHolders HostFileHolders(const std::string& path) {
  const DescriptorGuard guard(OpenDescriptor(path, O_RDONLY | O_NONBLOCK));
  if (guard.Get() == -1 || !IsRegularFile(guard.Get())) return {};
  return posix::HoldersNow(guard.Get());
}

std::optional<NamedFile> HostNamedFile(const std::string& path) {
  struct stat info {};
  if (RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) return std::nullopt;
  return NamedFile{IdentityOf(info), info.st_size};
}

}  // namespace vigilor
