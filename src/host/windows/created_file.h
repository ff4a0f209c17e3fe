// How the Windows host opens a file that it creates when missing: only as a new file of that
// very name, never through a link (a reparse point) whose target is missing, which the system
// would otherwise make wherever the link points.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vigilor {

// The system calls of such an open, each setting the last error as the system does.
struct CreatingOpenCalls {
  std::function<HANDLE()> openExisting;  // OPEN_EXISTING, through links as any open
  std::function<HANDLE()> createNew;     // CREATE_NEW on the name itself (no link followed)
  std::function<bool()> nameIsLink;      // the name is a reparse point
};

// The file opened, or made and opened when missing; INVALID_HANDLE_VALUE with the system's
// last error when the open fails. A link whose target is missing is the finding SymbolicLink
// (raised as a HostFailure).
HANDLE OpenOrCreateNew(const std::string& path, const CreatingOpenCalls& calls);

}  // namespace vigilor
