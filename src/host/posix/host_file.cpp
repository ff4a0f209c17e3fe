#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "host/posix/file_service.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_member.h"
#include "host/posix/system_calls.h"

namespace vigilor {

using posix::Fail;
using posix::RetryAfterSignal;

namespace {

// Every descriptor of a file goes through the member's sharing convention, which may need to
// keep it open for a lock of the program's.
int OpenDescriptor(const std::string& path, int flags) {
  return posix::Shares().Open(path, flags);
}

void CloseDescriptor(int descriptor) {
  if (descriptor >= 0) posix::Shares().Close(descriptor);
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

struct stat StatusOf(int descriptor, const std::string& path) {
  struct stat info {};
  if (RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == -1) {
    Fail(HostCall::Stat, path, errno);
  }
  return info;
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Only regular files are files here: a directory cannot be opened as one, and a FIFO or a
// device would stall or misbehave. What the file is instead, for the cause.
HostFinding KindFinding(mode_t mode) {
  if (S_ISREG(mode)) return HostFinding::None;
  if (S_ISDIR(mode)) return HostFinding::Directory;
  if (S_ISFIFO(mode)) return HostFinding::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return HostFinding::Device;
  return HostFinding::OtherKind;
}

// A file the program writes has one name, too: a second one (a hard link) may be any other
// file's, one the run has not reached yet included, which the write would change. Returns the
// file's identity, which stays the descriptor's as long as it is open.
FileIdentity RequireRegularFile(int descriptor, const std::string& path, bool writing) {
  const struct stat info = StatusOf(descriptor, path);
  HostFinding finding = KindFinding(info.st_mode);
  if (finding == HostFinding::None && writing && info.st_nlink > 1) {
    finding = HostFinding::SeveralNames;
  }
  if (finding != HostFinding::None) throw HostFailure({HostCall::Open, path, 0, finding, {}});
  return IdentityOf(info);
}

// The identity of the file open on descriptor when it is a regular file.
std::optional<FileIdentity> RegularFileIdentity(int descriptor) {
  struct stat info {};
  if (RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == -1 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return IdentityOf(info);
}

// A writing open that fails on what is there instead of a regular file (ELOOP on a link, which
// it does not follow; EISDIR on a directory; ENXIO on a FIFO without a reader) is said as what
// it found.
[[noreturn]] void FailWritingOpen(const std::string& path, int error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    const HostFinding finding =
        S_ISLNK(info.st_mode) ? HostFinding::SymbolicLink : KindFinding(info.st_mode);
    if (finding != HostFinding::None) throw HostFailure({HostCall::Open, path, 0, finding, {}});
  }
  Fail(HostCall::Open, path, error);
}

// Created only when missing, so an existing file opens without any right to create; and only
// as a new file of that very name (exclusive, following no link), so that a link that leads
// nowhere cannot make the file it names, outside the directory the name is in.
int OpenOrCreate(const std::string& path, int flags, bool creating) {
  const int descriptor = OpenDescriptor(path, flags);
  if (descriptor != -1 || errno != ENOENT || !creating) return descriptor;
  const int made = OpenDescriptor(path, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (made != -1 || errno != EEXIST) return made;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    throw HostFailure({HostCall::Open, path, 0, HostFinding::SymbolicLink, {}});
  }
  // Made by another opener since the first look: opened as it is now.
  return OpenDescriptor(path, flags);
}

[[noreturn]] void FailHeld(const std::string& path, posix::Sharing sharing, FileHolders holders) {
  const HostCall call =
      sharing == posix::Sharing::MarkHeld ? HostCall::MarkLookup : HostCall::LockProbe;
  throw HostFailure({call, path, 0, HostFinding::HeldByAnother, {}, std::move(holders)});
}

}  // namespace

void posix::Fail(HostCall call, const std::string& path, int error) {
  throw HostFailure({call, path, error, HostFinding::None, {}});
}

// What a path names now, from one stat.
std::optional<NamedFile> NamedHere(const std::string& path) {
  struct stat info {};
  if (RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) return std::nullopt;
  return NamedFile{IdentityOf(info), info.st_size};
}

struct HostFile::Native {
  Native(int openDescriptor, FileIdentity openIdentity)
      : descriptor(openDescriptor), identity(openIdentity) {}
  Native(posix::ServedHandle handle, FileIdentity openIdentity)
      : descriptor(-1), identity(openIdentity), served(std::move(handle)) {}
  ~Native() {
    CloseDescriptor(descriptor);
    CloseDescriptor(fresh);
    if (served) {
      try {
        posix::ServedClose(*served, {}, false);
      } catch (const HostFailure&) {
        // A file of a service given up was closed with it.
      }
    }
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  // The descriptor that reads go through: the last fresh open, or the file's own.
  int Reading() const { return fresh >= 0 ? fresh : descriptor; }

  int descriptor;
  FileIdentity identity;
  bool written = false;
  // In the file service: the open of the last look at the name, through which the reads go.
  int fresh = -1;
  // A file the file service holds for the program; its end as the last read found it, so that
  // the read loop asks no more there.
  std::optional<posix::ServedHandle> served;
  std::int64_t servedEnd = -1;
};

HostFile::HostFile() = default;

HostFile::HostFile(const std::string& path, HostOpenMode mode, ShareRequest share, DosAccess access)
    : path_(path) {
  if (const std::optional<posix::MountFacts> mount = posix::ServedFileSystem(path)) {
    FileIdentity identity;
    posix::ServedHandle handle = posix::ServedOpen(path, *mount, mode, share, access, identity);
    native_ = std::make_unique<Native>(std::move(handle), identity);
    return;
  }
  const bool writing = mode == HostOpenMode::WriteTruncating || mode == HostOpenMode::Appending;
  // Not blocking on open keeps a FIFO or a leased file from stalling the program.
  int flags = (writing ? O_WRONLY : O_RDONLY) | O_NONBLOCK;
  if (mode == HostOpenMode::Appending) flags |= O_APPEND;
  // A file the program writes is never reached through a link that someone else may have put
  // in its place: the write would land in, or create, the file the link names.
  if (writing) flags |= O_NOFOLLOW;
  const int descriptor = OpenOrCreate(path, flags, mode != HostOpenMode::ReadExisting);
  if (descriptor == -1) {
    if (writing) FailWritingOpen(path, errno);
    Fail(HostCall::Open, path, errno);
  }
  DescriptorGuard guard(descriptor);
  const FileIdentity identity = RequireRegularFile(descriptor, path, writing);
  FileHolders holders;
  const posix::Sharing sharing =
      posix::Shares().Probe(descriptor, identity, path, writing, share, access, holders);
  if (sharing != posix::Sharing::Free) FailHeld(path, sharing, std::move(holders));
  const int statusFlags = mode == HostOpenMode::Appending ? O_APPEND : 0;
  if (RetryAfterSignal([&] { return ::fcntl(descriptor, F_SETFL, statusFlags); }) == -1) {
    Fail(HostCall::Open, path, errno);
  }
  // Truncated only after the probe, so a refused open leaves another holder's data alone.
  if (mode == HostOpenMode::WriteTruncating &&
      RetryAfterSignal([&] { return ::ftruncate(descriptor, 0); }) == -1) {
    Fail(HostCall::Truncate, path, errno);
  }
  if (mode == HostOpenMode::Appending &&
      RetryAfterSignal([&] { return ::lseek(descriptor, 0, SEEK_END); }) == -1) {
    Fail(HostCall::Seek, path, errno);
  }
  posix::Shares().Announce(descriptor, identity, path, share);
  native_ = std::make_unique<Native>(guard.Release(), identity);
}

HostFile::~HostFile() = default;
HostFile::HostFile(HostFile&& other) noexcept = default;
HostFile& HostFile::operator=(HostFile&& other) noexcept = default;

std::size_t HostFile::ReadSome(std::int64_t offset, char* into, std::size_t length) {
  Native& native = Opened(HostCall::Read);
  if (native.served) {
    if (offset == native.servedEnd) return 0;
    std::string data;
    posix::ServedRead(*native.served, path_, offset, length, data);
    const std::size_t count = std::min(data.size(), length);
    std::copy_n(data.data(), count, into);
    native.servedEnd = count < length ? offset + static_cast<std::int64_t>(count) : -1;
    return count;
  }
  const int descriptor = native.Reading();
  const ssize_t count = RetryAfterSignal(
      [&] { return ::pread(descriptor, into, length, static_cast<off_t>(offset)); });
  if (count == -1) Failed(HostCall::Read, errno);
  return static_cast<std::size_t>(count);
}

void HostFile::Write(std::string_view data) {
  Native& native = Opened(HostCall::Write);
  native.written = true;
  if (native.served) {
    native.servedEnd = -1;
    posix::ServedWrite(*native.served, path_, data);
    return;
  }
  const int descriptor = native.descriptor;
  while (!data.empty()) {
    const ssize_t count =
        RetryAfterSignal([&] { return ::write(descriptor, data.data(), data.size()); });
    if (count == -1) Failed(HostCall::Write, errno);
    data.remove_prefix(static_cast<std::size_t>(count));
  }
}

void HostFile::SeekTo(std::int64_t offset) {
  Native& native = Opened(HostCall::Seek);
  if (native.served) {
    posix::ServedSeek(*native.served, path_, offset);
    return;
  }
  if (RetryAfterSignal([&] { return ::lseek(native.descriptor, offset, SEEK_SET); }) == -1) {
    Failed(HostCall::Seek, errno);
  }
}

std::int64_t HostFile::Offset() {
  Native& native = Opened(HostCall::Seek);
  if (native.served) return posix::ServedSeek(*native.served, path_, std::nullopt);
  const off_t offset = RetryAfterSignal([&] { return ::lseek(native.descriptor, 0, SEEK_CUR); });
  if (offset == -1) Failed(HostCall::Seek, errno);
  return offset;
}

std::int64_t HostFile::Size() {
  Native& native = Opened(HostCall::Stat);
  if (native.served) return posix::ServedSize(*native.served, path_);
  return StatusOf(native.Reading(), path_).st_size;
}

FileIdentity HostFile::Identity() {
  return Opened(HostCall::Stat).identity;
}

std::optional<NamedFile> HostFile::NamedNow() {
  Native& native = Opened(HostCall::Stat);
  if (native.served) {
    native.servedEnd = -1;
    return posix::ServedRenew(*native.served, path_);
  }
  if (!posix::InFileService()) return NamedHere(path_);
  // The service opens the name afresh, since its client may serve the open file's old bytes;
  // a file renamed over the open one is only named, never read.
  const int descriptor = OpenDescriptor(path_, O_RDONLY | O_NONBLOCK);
  if (descriptor == -1) return std::nullopt;
  DescriptorGuard guard(descriptor);
  struct stat info {};
  if (RetryAfterSignal([&] { return ::fstat(descriptor, &info); }) == -1 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const NamedFile named{IdentityOf(info), info.st_size};
  if (named.identity == native.identity) {
    CloseDescriptor(native.fresh);
    native.fresh = guard.Release();
  }
  return named;
}

void HostFile::Close() {
  if (!native_) return;
  if (native_->served) {
    const posix::ServedHandle handle = *native_->served;
    const bool written = native_->written;
    native_->served.reset();
    native_.reset();
    posix::ServedClose(handle, path_, written);
    return;
  }
  const int descriptor = std::exchange(native_->descriptor, -1);
  const bool written = native_->written;
  native_.reset();
  // A network file system may report a failed write only here.
  if (posix::Shares().Close(descriptor) == -1 && written && errno != EINTR) {
    Failed(HostCall::Close, errno);
  }
}

bool HostCanOpenForReading(const std::string& path) {
  if (const auto mount = posix::ServedFileSystem(path)) {
    return posix::ServedCanOpenForReading(path, *mount);
  }
  DescriptorGuard guard(OpenDescriptor(path, O_RDONLY | O_NONBLOCK));
  if (guard.Get() == -1) return false;
  const std::optional<FileIdentity> identity = RegularFileIdentity(guard.Get());
  if (!identity) return false;
  try {
    FileHolders holders;
    return posix::Shares().Probe(guard.Get(), *identity, path, false, ShareRequest::DenyNone,
                                 DosAccess::Read, holders) == posix::Sharing::Free;
  } catch (const HostFailure&) {
    return false;
  }
}

bool HostShareInstalled(const std::string& path) {
  if (const auto mount = posix::ServedFileSystem(path)) {
    return posix::ServedShareInstalled(path, *mount);
  }
  return posix::Shares().SeenAcross(path);
}

FileHolders HostFileHolders(const std::string& path) {
  if (const auto mount = posix::ServedFileSystem(path))
    return posix::ServedFileHolders(path, *mount);
  const DescriptorGuard guard(OpenDescriptor(path, O_RDONLY | O_NONBLOCK));
  if (guard.Get() == -1) return {};
  const std::optional<FileIdentity> identity = RegularFileIdentity(guard.Get());
  if (!identity) return {};
  return posix::Shares().HoldersNow(guard.Get(), *identity);
}

std::optional<NamedFile> HostNamedFile(const std::string& path) {
  if (const auto mount = posix::ServedFileSystem(path)) return posix::ServedNamedFile(path, *mount);
  return NamedHere(path);
}

}  // namespace vigilor
