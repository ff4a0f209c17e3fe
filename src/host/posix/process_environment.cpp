#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/host_process.h"

// POSIX has the program declare it.
extern char** environ;

namespace vigilor {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 0 both ends are argv and the list is empty; otherwise argv[0] is skipped.
  return {argv + std::min(argc, 1), argv + argc};
}

NameMatching HostNameMatching() {
  return NameMatching::Exact;
}

std::string_view HostHelpSwitch() {
  return {};
}

char PathListSeparator() {
  return ':';
}

bool WriteFoundNoReader(int error) {
  return error == EPIPE;
}

}  // namespace vigilor
