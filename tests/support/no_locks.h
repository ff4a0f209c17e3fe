// The built program run as on a file system without lock support: the tests' preload library
// (no_locks_preload.c) makes every lock call fail with ENOLCK.
#pragma once

#include <string>
#include <vector>

#include "support/sanitizers.h"

namespace vigilor::testing {

// The NAME=value strings to add to the program's environment. Under the sanitizers their
// runtime must come first among the loaded libraries; the preload comes before it, which is
// harmless here (the library holds no allocator and no memory access to check).
inline std::vector<std::string> NoLocksEnvironment() {
  std::vector<std::string> environment{"LD_PRELOAD=" VIGILOR_NO_LOCKS_PRELOAD};
  if (BuiltWithSanitizers) environment.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return environment;
}

// The same as words of a shell command line.
inline std::string NoLocksEnvironmentWords() {
  std::string words;
  for (const std::string& entry : NoLocksEnvironment()) words += (words.empty() ? "" : " ") + entry;
  return words;
}

}  // namespace vigilor::testing
