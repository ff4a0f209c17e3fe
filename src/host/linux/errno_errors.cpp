/*
 * Translates errno values into run-time error numbers through one fixed table, and either returns
 * the number or throws it as a RunTimeError. A value that the table lacks gives the caller's
 * fallback.
 */
#include "host/linux/errno_errors.h"

#include <array>
#include <cerrno>

#include "dos/run_time_error.h"

namespace vigilor::posix {

namespace {

// The count is part of the type: a row added without raising it does not compile. EWOULDBLOCK has
// the same value as EAGAIN on Linux, so either one gives PermissionDenied.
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

}  // namespace

int RunTimeErrorOf(int error, int otherwise) {
  return MapHostError(ErrnoMappings, error, otherwise);
}

// ENOSPC raises DiskFull whatever fallback is passed.
void RaiseForErrno(int error, int otherwise) {
  throw RunTimeError(RunTimeErrorOf(error, otherwise));
}

}  // namespace vigilor::posix
