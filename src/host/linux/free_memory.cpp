// What Linux can still give the program: glibc's free space and the pages still available.
#include <malloc.h>
#include <unistd.h>

#include "host/posix/posix_member.h"

namespace vigilor {

HostMemory posix::SystemMemory() {
  HostMemory memory;
#if defined(__GLIBC__)
  memory.heldFree = static_cast<std::int64_t>(mallinfo2().fordblks);
#endif
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages >= 0 && pageSize >= 0) memory.available = static_cast<std::int64_t>(pages) * pageSize;
  return memory;
}

}  // namespace vigilor
