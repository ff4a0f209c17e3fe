#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "host/host_memory.h"

namespace vigilor {

HostMemory HostMemoryNow() {
  HostMemory memory;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) {
    memory.available =
        static_cast<std::int64_t>(std::min<DWORDLONG>(status.ullAvailPhys, INT64_MAX));
  }
  // The stack grows down from its reservation's top to its base, guard pages aside.
  MEMORY_BASIC_INFORMATION region{};
  const char here = 0;
  if (VirtualQuery(&here, &region, sizeof region) != 0) {
    memory.stackLeft = &here - static_cast<const char*>(region.AllocationBase);
  }
  return memory;
}

}  // namespace vigilor
