// What a host path names, for the set-up check: one stat, as on every POSIX system.
#include <sys/stat.h>

#include "host/host_facts.h"
#include "host/posix/system_calls.h"

namespace vigilor {

PathKind HostPathKind(const std::string& path) {
  struct stat info {};
  if (posix::RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) {
    return PathKind::Nothing;
  }
  if (S_ISREG(info.st_mode)) return PathKind::File;
  return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::Other;
}

}  // namespace vigilor
