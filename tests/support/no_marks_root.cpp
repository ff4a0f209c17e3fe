// A member without dosemu2's marks looks for them nowhere: the root is only kept, so that the
// tests that make marks build; they carry the label `linux`.
#include <utility>

#include "support/marks_root.h"

namespace vigilor::testing {

std::string UseMarksRoot(std::string root) {
  static std::string kept;
  return std::exchange(kept, std::move(root));
}

}  // namespace vigilor::testing
