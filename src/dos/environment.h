// The process environment as an ordered list of NAME=value strings, and the command tail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vigilor {

// How variable names are matched: exactly, case included (DOS, POSIX), or without regard to
// case (Windows, which keeps names as typed: its own search path is spelled "Path").
enum class NameMatching { Exact, IgnoringCase };
// This host's rule.
NameMatching HostNameMatching();

class Environment {
 public:
  explicit Environment(std::vector<std::string> entries, NameMatching names = HostNameMatching())
      : entries_(std::move(entries)), names_(names) {}
  // From the process's own environment block.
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

// The words of the command tail as this host gives them: POSIX the arguments, Windows the
// whole tail of its command line as one word (DOS does not split it).
std::vector<std::string> ProgramArguments(int argc, char** argv);
// The character that separates the directories of PATH on this host.
char PathListSeparator();
// The host's own word for a tool's help besides "--help": "/?" on Windows, none on POSIX.
std::string_view HostHelpSwitch();

// The arguments joined by single blanks, leading blanks skipped, a-z turned into A-Z.
std::string CommandTail(const std::vector<std::string>& arguments);

}  // namespace vigilor
