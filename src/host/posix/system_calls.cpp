/*
 * Writes a byte string out completely, however many calls that takes, and reads the monotonic
 * clock as fractional seconds.
 */
#include "host/posix/system_calls.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vigilor::posix {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = RetryAfterSignal([&] { return write(fd, bytes.data(), bytes.size()); });
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The descriptor is full: sleep without a time limit until poll reports it, then write
      // again. An error condition on it also wakes poll and then shows in that write.
      pollfd ready{fd, POLLOUT, 0};
      if (RetryAfterSignal([&] { return poll(&ready, 1, -1); }) < 0) return false;
    } else {
      // EPIPE among them: SIGPIPE is ignored, so a closed reader is a failed write.
      return false;
    }
  }
  return true;
}

double MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace vigilor::posix
