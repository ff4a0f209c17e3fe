/*
 * Ends a run by closing its channels before unwinding, and turns the host's memory figures into
 * 32-bit byte counts.
 */
#include "dos/run_time_services.h"

#include <algorithm>
#include <limits>

#include "dos/run_time_error.h"
#include "host/host_memory.h"

namespace vigilor {

namespace {

// With 8 GiB free the result is 2147483647 rather than a wrapped value; a negative figure becomes
// 0.
std::int32_t Clamped(std::int64_t bytes) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void RunTimeServices::ExitProgram(int exitCode) {
  files.CloseAllFiles();
  throw ProgramExit(exitCode);
}

std::int32_t RunTimeServices::FreeMemory(MemoryKind kind) const {
  const HostMemory memory = HostMemoryNow();
  switch (kind) {
    case MemoryKind::TextStorage:
      return Clamped(memory.heldFree + memory.available);
    case MemoryKind::FarHeap:
      return Clamped(memory.available);
    case MemoryKind::Stack:
      return Clamped(memory.stackLeft);
  }
  return 0;
}

}  // namespace vigilor
