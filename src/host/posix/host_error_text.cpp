// errno's text and name, as the host's tools print them: "Permission denied (EACCES)". POSIX
// gives the text (strerror) but not the name, so the names of the codes a file call can give
// are listed here.
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/host_error.h"

namespace vigilor {

namespace {

constexpr std::pair<int, std::string_view> ErrnoNames[] = {
    {EPERM, "EPERM"},
    {ENOENT, "ENOENT"},
    {EINTR, "EINTR"},
    {EIO, "EIO"},
    {ENXIO, "ENXIO"},
    {EBADF, "EBADF"},
    {EAGAIN, "EAGAIN"},
    {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"},
    {EFAULT, "EFAULT"},
    {EBUSY, "EBUSY"},
    {EEXIST, "EEXIST"},
    {EXDEV, "EXDEV"},
    {ENODEV, "ENODEV"},
    {ENOTDIR, "ENOTDIR"},
    {EISDIR, "EISDIR"},
    {EINVAL, "EINVAL"},
    {ENFILE, "ENFILE"},
    {EMFILE, "EMFILE"},
    {ENOTTY, "ENOTTY"},
    {ETXTBSY, "ETXTBSY"},
    {EFBIG, "EFBIG"},
    {ENOSPC, "ENOSPC"},
    {ESPIPE, "ESPIPE"},
    {EROFS, "EROFS"},
    {EMLINK, "EMLINK"},
    {EPIPE, "EPIPE"},
    {EDEADLK, "EDEADLK"},
    {ENOLCK, "ENOLCK"},
    {ELOOP, "ELOOP"},
    {EOVERFLOW, "EOVERFLOW"},
    {EDQUOT, "EDQUOT"},
    {ESTALE, "ESTALE"},
    {ENOSYS, "ENOSYS"},
    {ENOTSUP, "ENOTSUP"},
    {ETIMEDOUT, "ETIMEDOUT"},
    {ENAMETOOLONG, "ENAMETOOLONG"},
};

}  // namespace

std::string HostErrorText(long error) {
  std::string text = std::strerror(static_cast<int>(error));
  for (const auto& [code, name] : ErrnoNames) {
    if (code == error) return text + " (" + std::string(name) + ")";
  }
  return text + " (errno " + std::to_string(error) + ")";
}

}  // namespace vigilor
