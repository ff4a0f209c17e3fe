/*
 * Hands the tests' marks root to the Linux host code.
 */
#include "support/marks_root.h"

#include <utility>

#include "host/linux/dosemu_marks.h"

namespace vigilor::testing {

// Without the linux_host qualifier this would call itself.
std::string UseMarksRoot(std::string root) {
  return linux_host::UseMarksRoot(std::move(root));
}

}  // namespace vigilor::testing
