#include "platform/dos_path.h"

namespace vigilor {

// Drive letters, both slashes and case-blind names are the system's own.
HostPath ToHostPath(std::string_view dosPath, const Environment&) {
  // A DOS name ends at its first NUL.
  return {PathOutcome::Mapped, std::string(dosPath.substr(0, dosPath.find('\0')))};
}

}  // namespace vigilor
