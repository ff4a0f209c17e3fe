// Who holds a file that another opener's deny mode keeps the program out of, as far as the
// host can tell: plain facts (the kind of hold, a process and its command name, dosemu2's
// marks), found by the host at the conflict and carried up with it, so that the run that gives
// up after its retries can say whom the sysop should look at. The host knows no DOS here
// either: what a hold means for an open is decided below, what is shown is decided above.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vigilor {

enum class HoldKind {
  ClassicLock,          // a classic fcntl lock on the share byte: the system names its process
  OpenDescriptionLock,  // an open file description lock there: it belongs to no process
  DosemuMark,           // dosemu2's held marks, with the processes their LCK.. files name
  OpenBySystem,         // a process that the system names as having the file open (Windows)
  EndedClaims,          // LCK.. files of dosemu2's held marks whose processes have ended
  OpenOnServer,         // a user whom the file's server names as having it open (Windows)
  ServerRefused,        // the file's server would not say who has it open
};

struct FileHolder {
  HoldKind kind = HoldKind::ClassicLock;
  long pid = 0;          // 0 where the host cannot tell
  std::string command;   // the process's command name; empty where it cannot be read
  bool denyRead = true;  // a lock on the share byte: a write lock (deny read) or a read lock
  std::vector<std::string> marks;  // a dosemu2 holder's held marks, by suffix (".denyR")
  std::size_t count = 0;           // EndedClaims: how many such files; OpenOnServer: locks
  // OpenOnServer: the machines the user's sessions come from ("\\NODE2"), the user in
  // command; ServerRefused: the server.
  std::string machine{};
  bool operator==(const FileHolder&) const = default;
};
using FileHolders = std::vector<FileHolder>;

// The holders as one clause for a line of standard error: "process 4242 (dosemu2.bin) with a
// classic write lock on the share byte", several joined by "; ", at most MostHoldersNamed of
// them and then "and 3 more", the lock files of processes that have ended only counted ("and
// 1,000 lock files of processes that have ended"); "another program" for none (a hold the
// host saw but cannot name, or a system that cannot tell).
inline constexpr std::size_t MostHoldersNamed = 5;
std::string HoldersText(const FileHolders& holders);

// Who holds the file at path now, as far as the host can tell: a lock on the share byte of
// either kind, dosemu2's held marks of the file, or (Windows) the processes the system says
// have it open. Empty when nobody does or the host cannot tell; never raises.
FileHolders HostFileHolders(const std::string& path);

}  // namespace vigilor
