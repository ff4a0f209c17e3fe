// The built program run as on a CIFS mount where another's lock refuses one read (EACCES), or
// on a disk where one read fails: the tests' preload library (refused_read_preload.c) fails it.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "support/sanitizers.h"

namespace vigilor::testing {

// The NAME=value strings to add to the program's environment: the read-th read of file
// (counted from 1) fails with error. Under the sanitizers their runtime must come first among
// the loaded libraries; the preload comes before it, which is harmless here (the library holds
// no allocator and no memory access to check).
inline std::vector<std::string> RefusedReadEnvironment(const std::string& file, int read,
                                                       int error = EACCES) {
  std::vector<std::string> environment{"LD_PRELOAD=" VIGILOR_REFUSED_READ_PRELOAD,
                                       "VIGILOR_REFUSED_FILE=" + file,
                                       "VIGILOR_REFUSED_READ=" + std::to_string(read),
                                       "VIGILOR_REFUSED_ERRNO=" + std::to_string(error)};
  if (BuiltWithSanitizers) environment.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return environment;
}

}  // namespace vigilor::testing
