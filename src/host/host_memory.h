// What the host can still give the program, in bytes; each host answers it its own way.
#pragma once

#include <cstdint>

namespace vigilor {

struct HostMemory {
  std::int64_t heldFree = 0;   // free space the allocator holds already
  std::int64_t available = 0;  // what the system can still give
  std::int64_t stackLeft = 0;
};

HostMemory HostMemoryNow();

}  // namespace vigilor
