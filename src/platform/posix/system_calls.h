// The few system calls the host makes, each wrapped once: EINTR retried, partial writes
// finished.
#pragma once

#include <string_view>

namespace vigilor::posix {

// Writes all bytes (waiting for room on a non-blocking descriptor); false on an error.
// Async-signal-safe.
bool WriteAll(int fd, std::string_view bytes);
// Seconds on CLOCK_MONOTONIC.
double MonotonicNow();

}  // namespace vigilor::posix
