/*
 * Copies the strings of environ into an Environment, taking a null environ as empty, and supplies
 * the colon as path-list separator.
 */
#include <unistd.h>

#include "platform/environment.h"

namespace vigilor {

Environment Environment::FromProcess() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return Environment(std::move(entries));
}

char PathListSeparator() {
  return ':';
}

}  // namespace vigilor
