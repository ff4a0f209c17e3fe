// The table of host errors and findings and the run-time errors they stand for. The POSIX and
// the Windows codes are two sets of rows, since each host has its own codes; one lookup serves
// both. A row may hold for some calls only: a read refused by another program's lock is a
// conflict (70), the same code from an open a denied access (75).
#include "dos/host_errors.h"

#include <array>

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

struct ErrorRow {
  long hostError;
  int errorNumber;
  Calls calls = EveryCall;
  bool Holds(const HostCause& cause) const {
    return hostError == cause.error && (calls == EveryCall || (calls & CallBit(cause.call)) != 0);
  }
};

#if defined(_WIN32)
// As DOS mapped its errors; a sharing or lock violation is the conflict the handler retries.
constexpr auto ErrorRows = std::to_array<ErrorRow>({
    {ERROR_SHARING_VIOLATION, ErrorNumbers::PermissionDenied},
    {ERROR_LOCK_VIOLATION, ErrorNumbers::PermissionDenied},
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
constexpr auto ErrorRows = std::to_array<ErrorRow>({
    // A refused read or write: a node's lock on a network file system, the same code that
    // from an open is a denied access.
    {EACCES, ErrorNumbers::PermissionDenied, OnOpenFile},
    {EAGAIN, ErrorNumbers::PermissionDenied, OnOpenFile},
    // The program's own deny mode, refused by another opener's.
    {EACCES, ErrorNumbers::PermissionDenied, CallBit(HostCall::Lock)},
    {EAGAIN, ErrorNumbers::PermissionDenied, CallBit(HostCall::Lock)},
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
    {HostFinding::ReadByThisRun, ErrorNumbers::PathFileAccessError},
    {HostFinding::SeveralNames, ErrorNumbers::PathFileAccessError},
    {HostFinding::NotOpen, ErrorNumbers::BadFileNumber},
    {HostFinding::EndsBeforeLine, ErrorNumbers::InputPastEndOfFile},
    {HostFinding::UnmappedDrive, ErrorNumbers::PathNotFound},
    // A share whose server stopped answering, as DOS ends a drive that is not ready.
    {HostFinding::NotAnswering, ErrorNumbers::DiskNotReady},
});

// A code that no row names: an open that fails refuses the access, any other call is a
// device error.
int Otherwise(HostCall call) {
  return call == HostCall::Open || call == HostCall::Truncate ? ErrorNumbers::PathFileAccessError
                                                              : ErrorNumbers::DeviceIoError;
}

}  // namespace

int ErrorNumberOf(const HostCause& cause) {
  if (cause.finding != HostFinding::None) {
    for (const FindingRow& row : FindingRows) {
      if (row.finding == cause.finding) return row.errorNumber;
    }
  }
  for (const ErrorRow& row : ErrorRows) {
    if (row.Holds(cause)) return row.errorNumber;
  }
  return Otherwise(cause.call);
}

RunTimeError RunTimeErrorOf(const HostCause& cause) {
  return RunTimeError(ErrorNumberOf(cause), cause);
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
