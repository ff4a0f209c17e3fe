// The process as the host starts it: its environment block and its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vigilor {

// The process's environment block, as NAME=value strings in its order.
std::vector<std::string> ProcessEnvironment();

// The words of the command tail as this host gives them: POSIX the arguments, Windows the
// whole tail of its command line as one word (DOS does not split it).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// How variable names are matched: exactly, case included (DOS, POSIX), or without regard to
// case (Windows, which keeps names as typed: its own search path is spelled "Path").
enum class NameMatching { Exact, IgnoringCase };
// This host's rule.
NameMatching HostNameMatching();

// The character that separates the directories of PATH on this host.
char PathListSeparator();
// The host's own word for a tool's help besides "--help": "/?" on Windows, none on POSIX.
std::string_view HostHelpSwitch();

// Whether a write to a standard stream of the C library that failed with this errno failed
// because the stream's reader has gone (a pipe closed early, as by "| more"): EPIPE on POSIX;
// the Windows C library says EINVAL for it, and the system's own code tells.
bool WriteFoundNoReader(int error);

}  // namespace vigilor
