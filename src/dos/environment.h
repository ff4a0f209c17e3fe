// The process environment as an ordered list of NAME=value strings, and the command tail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host_process.h"

namespace vigilor {

class Environment {
 public:
  explicit Environment(std::vector<std::string> entries, NameMatching names = HostNameMatching())
      : entries_(std::move(entries)), names_(names) {}
  // From the process's own environment block (host/host_process.h).
  static Environment FromProcess();

  // The n-th string (n >= 1) in the form NAME=value; empty after the last one.
  std::string EnvironmentEntry(int n) const;
  // The value of the first variable whose name matches by the host's rule; empty when absent.
  // Error 5 for an empty name or one that holds a blank or "=".
  std::string EnvironmentValue(std::string_view name) const;

 private:
  std::vector<std::string> entries_;
  NameMatching names_;
};

// The arguments joined by single blanks, leading blanks skipped, a-z turned into A-Z.
std::string CommandTail(const std::vector<std::string>& arguments);

}  // namespace vigilor
