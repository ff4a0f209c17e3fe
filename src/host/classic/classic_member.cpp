// What the POSIX family asks of a system that has only what POSIX and the BSDs have: no fatal
// signals beyond POSIX's, poll in milliseconds, a relative sleep to the deadline, no speaker,
// no memory figures, no file system's kind.
#include <limits.h>
#include <poll.h>
#include <time.h>

#include <cmath>

#include "host/posix/posix_member.h"

namespace vigilor {

std::span<const int> posix::MemberFatalSignals() {
  return {};
}

// poll's timeout is in whole milliseconds, rounded up so that a wait never ends early.
int posix::WaitForDescriptor(pollfd& descriptor, const timespec& timeout) {
  const double milliseconds = std::ceil(static_cast<double>(timeout.tv_sec) * 1e3 +
                                        static_cast<double>(timeout.tv_nsec) / 1e6);
  const int wait = milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
  return poll(&descriptor, 1, wait);
}

// Without an absolute sleep (macOS has no clock_nanosleep): the span to the deadline, from
// one look at the clock. nanosleep sleeps at least that long, so its end is past the deadline.
bool posix::SleepToDeadline(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    --left.tv_sec;
    left.tv_nsec += 1000000000L;
  }
  if (left.tv_sec < 0) return true;
  return nanosleep(&left, nullptr) == 0;
}

std::unique_ptr<posix::Speaker> posix::OpenSpeaker() {
  return nullptr;
}

// POSIX has no call for the free memory of the system or of the allocator.
HostMemory posix::SystemMemory() {
  return {};
}

// POSIX names no file system's kind or mount (statvfs has neither): every file is taken as a
// local one, whose calls the program makes itself, and the file service never starts.
std::optional<posix::MountFacts> posix::MountFactsKnown(const std::string&) {
  return MountFacts{};
}

posix::MountFacts posix::MountFactsAsked(const std::string&) {
  return {};
}

}  // namespace vigilor
