// The memory the program can still have: the system's answers from the member, the stack's
// from its POSIX limit.
#include "host/host_memory.h"

#include <sys/resource.h>

#include <limits>

#include "host/posix/posix_member.h"

namespace vigilor {

namespace {

// What the program's own frames are taken to use of the stack; the host does not say.
constexpr std::int64_t StackInUseEstimate = std::int64_t{64} * 1024;

std::int64_t StackLeft() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(limit.rlim_cur) - StackInUseEstimate;
}

}  // namespace

HostMemory HostMemoryNow() {
  HostMemory memory = posix::SystemMemory();
  memory.stackLeft = StackLeft();
  return memory;
}

}  // namespace vigilor
