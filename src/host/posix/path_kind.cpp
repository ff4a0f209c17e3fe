// What a host path names, for the set-up check: one stat, as on every POSIX system.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "host/host_facts.h"
#include "host/posix/system_calls.h"

namespace vigilor {

// Follows symbolic links, so a link counts as its target. Every failed stat gives Nothing, a
// refused search permission as well as a missing name; HostPathLookFailure tells these apart.
PathKind HostPathKind(const std::string& path) {
  struct stat info {};
  if (posix::RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) {
    return PathKind::Nothing;
  }
  if (S_ISREG(info.st_mode)) return PathKind::File;
  return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::Other;
}

std::optional<HostCause> HostPathLookFailure(const std::string& path) {
  struct stat info {};
  if (posix::RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == 0) return {};
  // These two mean that nothing is there, which is an answer and not a failed look.
  if (errno == ENOENT || errno == ENOTDIR) return {};
  HostCause cause;
  cause.call = HostCall::Stat;
  cause.path = path;
  cause.error = errno;
  return cause;
}

// Negative when the file's time is ahead of the system clock.
std::optional<double> HostSecondsSinceWritten(const std::string& path) {
  struct stat info {};
  struct timespec now {};
  if (posix::RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1 ||
      clock_gettime(CLOCK_REALTIME, &now) != 0) {
    return std::nullopt;
  }
  constexpr double NanosecondsPerSecond = 1e9;
  // The nanosecond part may be negative and then corrects the whole seconds: 10.2 s less 8.7 s is
  // 2 - 0.5 = 1.5.
  return static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
         static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / NanosecondsPerSecond;
}

}  // namespace vigilor
