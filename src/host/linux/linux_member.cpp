// The rest of what the POSIX family asks of Linux: its own fatal signals, ppoll, the speaker.
#include <signal.h>

#include <array>

#include "host/linux/pc_speaker.h"
#include "host/posix/posix_member.h"

namespace vigilor::posix {

namespace {
constexpr std::array LinuxFatalSignals{SIGSTKFLT, SIGIO, SIGPWR};
}  // namespace

std::span<const int> MemberFatalSignals() {
  return LinuxFatalSignals;
}

int WaitForDescriptor(pollfd& descriptor, const timespec& timeout) {
  return ppoll(&descriptor, 1, &timeout, nullptr);
}

std::unique_ptr<Speaker> OpenSpeaker() {
  return PcSpeaker::Open();
}

}  // namespace vigilor::posix
