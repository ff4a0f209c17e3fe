#include "host/host_file.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "host/windows/created_file.h"
#include "host/windows/file_holders.h"
#include "terminal/cp437.h"

namespace vigilor {

namespace {

[[noreturn]] void Fail(HostCall call, const std::string& path, DWORD error) {
  throw HostFailure({call, path, static_cast<long>(error), HostFinding::None, {}});
}

[[noreturn]] void FailFinding(const std::string& path, HostFinding finding) {
  throw HostFailure({HostCall::Open, path, 0, finding, {}});
}

DWORD ShareFlags(ShareRequest share) {
  switch (share) {
    case ShareRequest::DenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case ShareRequest::DenyWrite:
      return FILE_SHARE_READ;
    case ShareRequest::DenyRead:
      return FILE_SHARE_WRITE;
    // The program opens only PCBOARD.DAT so, to read it: as DOS SHARE and the DOS emulators
    // treat a read-only compatibility open, every other reader (a second Vigilor's existence
    // test too) gets in and only writers are kept out.
    case ShareRequest::Compatibility:
      return FILE_SHARE_READ;
    case ShareRequest::DenyReadWrite:
      break;
  }
  return 0;
}

// Only what the open serves: a file the program only reads is opened for reading only, and
// an appending one may write nowhere but at its end.
DWORD AccessFor(HostOpenMode mode) {
  switch (mode) {
    case HostOpenMode::ReadExisting:
    case HostOpenMode::ReadCreating:
      return GENERIC_READ;
    case HostOpenMode::WriteTruncating:
      return GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    case HostOpenMode::Appending:
      return FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  }
  return GENERIC_READ;
}

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  const std::u16string wide = Utf16FromCp437(path);
  return CreateFileW(reinterpret_cast<LPCWSTR>(wide.c_str()), access, share, nullptr, disposition,
                     flags, nullptr);
}

// A handle that reads nothing and denies nothing, for what the system says about the file or
// directory that path names (backup semantics: a directory opens too).
HANDLE OpenForInformation(const std::string& path) {
  return OpenHandle(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS);
}

// Closes a handle on every way out of an open that fails half-way.
class HandleGuard {
 public:
  explicit HandleGuard(HANDLE handle) : handle_(handle) {}
  ~HandleGuard() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  HANDLE Get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// Devices (CON, NUL, COM1, ...) are no data files.
bool IsDiskFile(HANDLE handle) {
  return GetFileType(handle) == FILE_TYPE_DISK;
}

// A file of data: no directory, and no reparse point (a link to somewhere else).
bool IsPlainFile(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO information{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information,
                                      sizeof information) &&
         information.ReparseTag == 0 &&
         (information.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
             0;
}

// A file the program writes has one name: a second one (a hard link) may be any other file's,
// one the run has not reached yet included, which the write would change.
bool HasOtherNames(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return !GetFileInformationByHandle(handle, &information) || information.nNumberOfLinks > 1;
}

bool IsLink(const std::string& path) {
  const std::u16string wide = Utf16FromCp437(path);
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(wide.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void SeekHandle(HANDLE handle, const std::string& path, std::int64_t offset, DWORD method) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle, distance, nullptr, method)) {
    Fail(HostCall::Seek, path, GetLastError());
  }
}

// The volume serial number and the file index: together they name one file on the system.
bool IdentityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return false;
  identity = {
      information.dwVolumeSerialNumber,
      static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
  return true;
}

}  // namespace

HANDLE OpenOrCreateNew(const std::string& path, const CreatingOpenCalls& calls) {
  const HANDLE existing = calls.openExisting();
  if (existing != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return existing;
  // Not found through the name, yet the name is there: a link that leads nowhere.
  if (calls.nameIsLink()) FailFinding(path, HostFinding::SymbolicLink);
  const HANDLE made = calls.createNew();
  if (made != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return made;
  // Something took the name since: a link again, or a file made by another opener.
  if (calls.nameIsLink()) FailFinding(path, HostFinding::SymbolicLink);
  return calls.openExisting();
}

struct HostFile::Native {
  explicit Native(HANDLE openHandle) : handle(openHandle) {}
  ~Native() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  HANDLE handle;
  bool written = false;
  std::optional<std::uint64_t> volume;  // the serial number of the volume it is on, once asked
};

HostFile::HostFile() = default;

// The system weighs the share modes against the access of this open itself.
HostFile::HostFile(const std::string& path, HostOpenMode mode, ShareRequest share,
                   DosAccess /*access*/)
    : path_(path) {
  const bool writing = mode == HostOpenMode::WriteTruncating || mode == HostOpenMode::Appending;
  // A file the program writes is never reached through a link (a reparse point) that someone
  // else may have put in its place: a link found there is refused, and one put there after
  // that look is opened itself, not followed, and refused once open.
  if (writing && IsLink(path)) FailFinding(path, HostFinding::SymbolicLink);
  const DWORD flags =
      writing ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
  const auto open = [&](DWORD disposition, DWORD withFlags) {
    return OpenHandle(path, AccessFor(mode), ShareFlags(share), disposition, withFlags);
  };
  HandleGuard guard(
      mode == HostOpenMode::ReadCreating
          ? OpenOrCreateNew(path,
                            {[&] { return open(OPEN_EXISTING, flags); },
                             [&] { return open(CREATE_NEW, flags | FILE_FLAG_OPEN_REPARSE_POINT); },
                             [&] { return IsLink(path); }})
          : open(mode == HostOpenMode::ReadExisting ? OPEN_EXISTING : OPEN_ALWAYS, flags));
  if (guard.Get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Who keeps the program out, asked only once it is kept out.
    if (error == ERROR_SHARING_VIOLATION) {
      throw HostFailure({HostCall::Open,
                         path,
                         static_cast<long>(error),
                         HostFinding::None,
                         {},
                         WindowsFileHolders(path)});
    }
    Fail(HostCall::Open, path, error);
  }
  if (!IsDiskFile(guard.Get())) FailFinding(path, HostFinding::Device);
  if (writing && !IsPlainFile(guard.Get())) FailFinding(path, HostFinding::OtherKind);
  if (writing && HasOtherNames(guard.Get())) FailFinding(path, HostFinding::SeveralNames);
  // Truncated only once the open has succeeded, so a refused open leaves the data alone.
  if (mode == HostOpenMode::WriteTruncating && !SetEndOfFile(guard.Get())) {
    Fail(HostCall::Truncate, path, GetLastError());
  }
  if (mode == HostOpenMode::Appending) SeekHandle(guard.Get(), path, 0, FILE_END);
  native_ = std::make_unique<Native>(guard.Release());
}

HostFile::~HostFile() = default;
HostFile::HostFile(HostFile&& other) noexcept = default;
HostFile& HostFile::operator=(HostFile&& other) noexcept = default;

std::size_t HostFile::ReadSome(std::int64_t offset, char* into, std::size_t length) {
  OVERLAPPED at{};
  const auto position = static_cast<std::uint64_t>(offset);
  at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD count = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
  if (!ReadFile(Opened(HostCall::Read).handle, into, chunk, &count, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    Failed(HostCall::Read, error);
  }
  return count;
}

void HostFile::Write(std::string_view data) {
  const HANDLE handle = Opened(HostCall::Write).handle;
  native_->written = true;
  while (!data.empty()) {
    DWORD count = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    if (!WriteFile(handle, data.data(), chunk, &count, nullptr)) {
      Failed(HostCall::Write, GetLastError());
    }
    data.remove_prefix(count);
  }
}

void HostFile::SeekTo(std::int64_t offset) {
  SeekHandle(Opened(HostCall::Seek).handle, path_, offset, FILE_BEGIN);
}

std::int64_t HostFile::Offset() {
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(Opened(HostCall::Seek).handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    Failed(HostCall::Seek, GetLastError());
  }
  return position.QuadPart;
}

std::int64_t HostFile::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(Opened(HostCall::Stat).handle, &size)) Failed(HostCall::Stat, GetLastError());
  return size.QuadPart;
}

FileIdentity HostFile::Identity() {
  Native& native = Opened(HostCall::Stat);
  FileIdentity identity;
  if (!IdentityOf(native.handle, identity)) Failed(HostCall::Stat, GetLastError());
  native.volume = identity.device;
  return identity;
}

// SMB keeps the data of an open file coherent between clients: the look at the name serves.
// It is the look of every display step, so it asks the file alone: its index
// (FileInternalInformation) and its length. The volume stays the one the file was opened on:
// its serial number, which GetFileInformationByHandle adds, is a question to the volume, and
// under Wine that looks at every drive letter of the prefix.
std::optional<NamedFile> HostFile::NamedNow() {
  if (!Opened(HostCall::Stat).volume) Identity();
  const std::uint64_t volume = *native_->volume;
  const HandleGuard guard(OpenForInformation(path_));
  IO_STATUS_BLOCK status{};
  FILE_INTERNAL_INFORMATION index{};
  FILE_STANDARD_INFO standard{};
  if (guard.Get() == INVALID_HANDLE_VALUE ||
      !NT_SUCCESS(NtQueryInformationFile(guard.Get(), &status, &index, sizeof index,
                                         FileInternalInformation)) ||
      !GetFileInformationByHandleEx(guard.Get(), FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  return NamedFile{{volume, static_cast<std::uint64_t>(index.IndexNumber.QuadPart)},
                   standard.EndOfFile.QuadPart};
}

void HostFile::Close() {
  if (!native_) return;
  const HANDLE handle = std::exchange(native_->handle, INVALID_HANDLE_VALUE);
  const bool written = native_->written;
  native_.reset();
  // A network share may report a failed write only here.
  if (!CloseHandle(handle) && written) Failed(HostCall::Close, GetLastError());
}

bool HostCanOpenForReading(const std::string& path) {
  HandleGuard guard(
      OpenHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  return guard.Get() != INVALID_HANDLE_VALUE && IsDiskFile(guard.Get());
}

// The system keeps the sharing modes on every file system; a file that cannot be looked at
// is the error it gives, as on POSIX.
bool HostShareInstalled(const std::string& path) {
  const HandleGuard guard(OpenForInformation(path));
  if (guard.Get() == INVALID_HANDLE_VALUE) Fail(HostCall::Open, path, GetLastError());
  return true;
}

std::optional<NamedFile> HostNamedFile(const std::string& path) {
  const HandleGuard guard(OpenForInformation(path));
  NamedFile named;
  LARGE_INTEGER size{};
  if (guard.Get() == INVALID_HANDLE_VALUE || !IdentityOf(guard.Get(), named.identity) ||
      !GetFileSizeEx(guard.Get(), &size)) {
    return std::nullopt;
  }
  named.size = size.QuadPart;
  return named;
}

}  // namespace vigilor
