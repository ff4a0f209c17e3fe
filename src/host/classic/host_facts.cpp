// What the set-up check reads of a host with only what POSIX has: a file system's type and
// mount have no POSIX call (the BSDs' statfs names them), and there are no dosemu2 marks.
#include "host/host_facts.h"

namespace vigilor {

std::optional<FileSystemFacts> HostFileSystemOf(const std::string&) {
  return std::nullopt;
}

MarksSurvey HostMarksSurvey() {
  return {};
}

std::vector<std::string> HostHeldMarksOf(const std::string&) {
  return {};
}

}  // namespace vigilor
