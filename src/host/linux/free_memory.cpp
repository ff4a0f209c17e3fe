#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <limits>

#include "host/host_memory.h"

namespace vigilor {

namespace {

// What the program's own frames are taken to use of the stack; the host does not say.
constexpr std::int64_t StackInUseEstimate = std::int64_t{64} * 1024;

std::int64_t AvailableMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages < 0 || pageSize < 0) return 0;
  return static_cast<std::int64_t>(pages) * pageSize;
}

std::int64_t StackLeft() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(limit.rlim_cur) - StackInUseEstimate;
}

}  // namespace

HostMemory HostMemoryNow() {
  HostMemory memory;
#if defined(__GLIBC__)
  memory.heldFree = static_cast<std::int64_t>(mallinfo2().fordblks);
#endif
  memory.available = AvailableMemory();
  memory.stackLeft = StackLeft();
  return memory;
}

}  // namespace vigilor
