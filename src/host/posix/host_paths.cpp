#include "host/host_paths.h"

#include <sys/stat.h>

#include "host/posix/system_calls.h"

namespace vigilor {

bool IsHostPath(std::string_view name) {
  return !name.empty() && name.front() == '/';
}

char HostPathSeparator(std::string_view) {
  return '/';
}

// DOS names are mapped onto the host's (dos/dos_path.h: TOLVANE_DRIVES).
bool HostNamesAreDosNames() {
  return false;
}

std::string HostNativeName(std::string name) {
  return name;
}

bool HostHoldingDirectoryExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat info {};
  return posix::RetryAfterSignal([&] { return ::stat(directory.c_str(), &info); }) == 0 &&
         S_ISDIR(info.st_mode);
}

}  // namespace vigilor
