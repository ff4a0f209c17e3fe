#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "platform/run_time_services.h"

namespace vigilor {

namespace {

// What the program's own frames are taken to use of the stack; the host does not say.
constexpr std::int64_t StackInUseEstimate = std::int64_t{64} * 1024;

std::int32_t Clamped(std::int64_t bytes) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max()));
}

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

std::int32_t RunTimeServices::FreeMemory(MemoryKind kind) const {
  switch (kind) {
    case MemoryKind::TextStorage: {
      // Free space the allocator holds already, plus what the system can still give it.
      std::int64_t held = 0;
#if defined(__GLIBC__)
      held = static_cast<std::int64_t>(mallinfo2().fordblks);
#endif
      return Clamped(held + AvailableMemory());
    }
    case MemoryKind::FarHeap:
      return Clamped(AvailableMemory());
    case MemoryKind::Stack:
      return Clamped(StackLeft());
  }
  return 0;
}

}  // namespace vigilor
