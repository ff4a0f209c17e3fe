// The rest of what the POSIX family asks of Linux: its own fatal signals, ppoll, the absolute
// sleep, the speaker.
#include <signal.h>
#include <time.h>

#include <array>

#include "host/linux/pc_speaker.h"
#include "host/posix/posix_member.h"

namespace vigilor {

namespace {
constexpr std::array LinuxFatalSignals{SIGSTKFLT, SIGIO, SIGPWR};
}  // namespace

std::span<const int> posix::MemberFatalSignals() {
  return LinuxFatalSignals;
}

int posix::WaitForDescriptor(pollfd& descriptor, const timespec& timeout) {
  return ppoll(&descriptor, 1, &timeout, nullptr);
}

bool posix::SleepToDeadline(const timespec& deadline) {
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == 0;
}

std::unique_ptr<posix::Speaker> posix::OpenSpeaker() {
  return linux_host::PcSpeaker::Open();
}

}  // namespace vigilor
