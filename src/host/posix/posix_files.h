// What the POSIX host's files share with its member's sharing code: one way to fail, with the
// call, the path and errno.
#pragma once

#include <string>

#include "host/host_error.h"

namespace vigilor::posix {

// Raises the failure of a call on path with errno error.
[[noreturn]] void Fail(HostCall call, const std::string& path, int error);

}  // namespace vigilor::posix
