// The table of host errors and findings and the run-time errors they stand for. The POSIX and
// the Windows codes are two sets of rows, since each host has its own codes; one lookup serves
// both. A row may hold for some calls only: a read refused by another program's lock is a
// conflict (70), the same code from an open a denied access (75); and a row may hold only where
// a failed open's name is missing above the file (76 against 53).
#include "dos/host_errors.h"

#include <array>
#include <cstddef>
#include <utility>

#include "host/host_paths.h"

#if defined(_WIN32)
#include <winerror.h>
#else
#include <cerrno>
#endif

namespace vigilor {

namespace {

// The calls a row holds for, one bit each; 0: every call.
using Calls = unsigned;
constexpr Calls CallBit(HostCall call) {
  return 1U << static_cast<unsigned>(call);
}
constexpr Calls EveryCall = 0;
// A read or write of a file already open.
constexpr Calls OnOpenFile = CallBit(HostCall::Read) | CallBit(HostCall::Write);

// Where a row holds, besides its code and calls.
enum class Where {
  Always,
  // A failed open whose name is missing above the file: the open would have created a missing
  // file, or the file's directory is not there. A cause without an open's context never is.
  PathMissing,
};

struct ErrorRow {
  long hostError;
  int errorNumber;
  Calls calls = EveryCall;
  Where where = Where::Always;
  bool Holds(const HostCause& cause) const {
    return hostError == cause.error && (calls == EveryCall || (calls & CallBit(cause.call)) != 0);
  }
};

#if defined(_WIN32)
// As DOS mapped its errors; a sharing or lock violation is the conflict the handler retries.
constexpr auto ErrorRows = std::to_array<ErrorRow>({
    {ERROR_SHARING_VIOLATION, ErrorNumbers::PermissionDenied},
    {ERROR_LOCK_VIOLATION, ErrorNumbers::PermissionDenied},
    {ERROR_FILE_NOT_FOUND, ErrorNumbers::PathNotFound, CallBit(HostCall::Open), Where::PathMissing},
    {ERROR_FILE_NOT_FOUND, ErrorNumbers::FileNotFound},
    {ERROR_PATH_NOT_FOUND, ErrorNumbers::PathNotFound},
    {ERROR_INVALID_DRIVE, ErrorNumbers::PathNotFound},
    {ERROR_BAD_NETPATH, ErrorNumbers::PathNotFound},
    {ERROR_DIRECTORY, ErrorNumbers::PathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, ErrorNumbers::TooManyFiles},
    {ERROR_ACCESS_DENIED, ErrorNumbers::PathFileAccessError},
    {ERROR_WRITE_PROTECT, ErrorNumbers::PathFileAccessError},
    {ERROR_HANDLE_DISK_FULL, ErrorNumbers::DiskFull},
    {ERROR_DISK_FULL, ErrorNumbers::DiskFull},
    {ERROR_NOT_READY, ErrorNumbers::DiskNotReady},
    {ERROR_CRC, ErrorNumbers::DiskMediaError},
    {ERROR_SECTOR_NOT_FOUND, ErrorNumbers::DiskMediaError},
    {ERROR_INVALID_NAME, ErrorNumbers::BadFileName},
    {ERROR_FILENAME_EXCED_RANGE, ErrorNumbers::BadFileName},
    {ERROR_NOT_ENOUGH_MEMORY, ErrorNumbers::OutOfMemory},
    {ERROR_OUTOFMEMORY, ErrorNumbers::OutOfMemory},
    {ERROR_GEN_FAILURE, ErrorNumbers::DeviceIoError},
});
#else
// One row a line: with the #if inside, the formatter would pack the rows together.
// clang-format off
constexpr auto ErrorRows = std::to_array<ErrorRow>({
    // A refused read or write: a node's lock on a network file system, the same code that
    // from an open is a denied access.
    {EACCES, ErrorNumbers::PermissionDenied, OnOpenFile},
    // The program's own deny mode, refused by another opener's.
    {EACCES, ErrorNumbers::PermissionDenied, CallBit(HostCall::Lock)},
    // The same two refusals with EAGAIN. Where EAGAIN is EWOULDBLOCK (Linux, the BSDs, macOS),
    // the row of EWOULDBLOCK below holds for it on every call, and a row of its own would be
    // dead.
#if EAGAIN != EWOULDBLOCK
    {EAGAIN, ErrorNumbers::PermissionDenied, OnOpenFile | CallBit(HostCall::Lock)},
#endif
    {ENOENT, ErrorNumbers::PathNotFound, CallBit(HostCall::Open), Where::PathMissing},
    {ENOENT, ErrorNumbers::FileNotFound, CallBit(HostCall::Open)},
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
});
// clang-format on
#endif

struct FindingRow {
  HostFinding finding;
  int errorNumber;
};

// What the program's own checks found, on either host.
constexpr auto FindingRows = std::to_array<FindingRow>({
    {HostFinding::SymbolicLink, ErrorNumbers::PathFileAccessError},
    {HostFinding::Directory, ErrorNumbers::PathFileAccessError},
    {HostFinding::Fifo, ErrorNumbers::PathFileAccessError},
    {HostFinding::Device, ErrorNumbers::PathFileAccessError},
    {HostFinding::OtherKind, ErrorNumbers::PathFileAccessError},
    {HostFinding::HeldByAnother, ErrorNumbers::PermissionDenied},
    {HostFinding::SeveralNames, ErrorNumbers::PathFileAccessError},
    {HostFinding::NotOpen, ErrorNumbers::BadFileNumber},
    // A share whose server stopped answering, as DOS ends a drive that is not ready.
    {HostFinding::NotAnswering, ErrorNumbers::DiskNotReady},
    {HostFinding::GivenUpAtKey, ErrorNumbers::DiskNotReady},
});

struct DosFindingRow {
  DosFinding::Kind kind;
  int errorNumber;
};

// What the program's own looks at a name or a file found, a row for each kind at its place.
constexpr auto DosFindingRows = std::to_array<DosFindingRow>({
    {DosFinding::Kind::UnmappedDrive, ErrorNumbers::PathNotFound},
    {DosFinding::Kind::ReadByThisRun, ErrorNumbers::PathFileAccessError},
    {DosFinding::Kind::EndsBeforeLine, ErrorNumbers::InputPastEndOfFile},
});
static_assert(DosFindingRows.size() ==
              static_cast<std::size_t>(DosFinding::Kind::EndsBeforeLine) + 1);
static_assert([] {
  for (std::size_t i = 0; i < DosFindingRows.size(); ++i) {
    if (static_cast<std::size_t>(DosFindingRows[i].kind) != i) return false;
  }
  return true;
}());

// Whether a failed open's name is missing above the file (Where::PathMissing); asked of the
// host only for a row that needs it.
bool PathMissing(const HostCause& cause, const std::optional<OpenContext>& open) {
  return open && cause.call == HostCall::Open &&
         (open->createsMissing || !HostHoldingDirectoryExists(cause.path));
}

// A code that no row names: an open that fails refuses the access, any other call is a
// device error.
int Otherwise(HostCall call) {
  return call == HostCall::Open || call == HostCall::Truncate ? ErrorNumbers::PathFileAccessError
                                                              : ErrorNumbers::DeviceIoError;
}

}  // namespace

int ErrorNumberOf(const HostCause& cause, const std::optional<OpenContext>& open) {
  if (cause.finding != HostFinding::None) {
    for (const FindingRow& row : FindingRows) {
      if (row.finding == cause.finding) return row.errorNumber;
    }
  }
  for (const ErrorRow& row : ErrorRows) {
    if (row.Holds(cause) && (row.where == Where::Always || PathMissing(cause, open))) {
      return row.errorNumber;
    }
  }
  return Otherwise(cause.call);
}

int ErrorNumberOf(const DosFinding& finding) {
  return DosFindingRows[static_cast<std::size_t>(finding.kind)].errorNumber;
}

RunTimeError RunTimeErrorOf(const HostCause& cause, const std::optional<OpenContext>& open) {
  return RunTimeError(ErrorNumberOf(cause, open), cause);
}

RunTimeError RunTimeErrorOf(DosFinding finding) {
  const int number = ErrorNumberOf(finding);
  return RunTimeError(number, std::move(finding));
}

bool IsMissingDirectory(const HostCause& cause) {
#if defined(_WIN32)
  return cause.error == ERROR_PATH_NOT_FOUND || cause.error == ERROR_FILE_NOT_FOUND ||
         cause.error == ERROR_DIRECTORY;
#else
  return cause.error == ENOENT || cause.error == ENOTDIR;
#endif
}

}  // namespace vigilor
