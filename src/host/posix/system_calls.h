// The few system calls the host makes, each wrapped once: EINTR retried, partial writes
// finished.
#pragma once

#include <cerrno>
#include <string_view>

namespace vigilor::posix {

// Makes a system call again while a signal interrupts it (it fails with EINTR); returns the
// call's own result otherwise. Not for close(): on Linux the descriptor is gone even then.
template <typename Call>
auto RetryAfterSignal(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// Writes all bytes (waiting for room on a non-blocking descriptor); false on an error.
// Async-signal-safe.
bool WriteAll(int fd, std::string_view bytes);
// Seconds on CLOCK_MONOTONIC.
double MonotonicNow();

}  // namespace vigilor::posix
