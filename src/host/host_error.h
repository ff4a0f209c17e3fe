// What the host says when a call fails: which call, on which host path, and why, in the host's
// own terms (errno on POSIX, the system error code on Windows), or what the host's own check of
// the file found. The host knows no DOS: dos/ alone turns a cause into a run-time error
// (dos/host_errors.h), and the cause travels on with that error for the one line a host tool
// would print.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "host/file_holders.h"

namespace vigilor {

enum class HostCall {
  Open,
  Read,
  Write,
  Seek,
  Stat,
  Truncate,
  Close,
  List,        // a directory listing
  LockProbe,   // the look at the share byte
  Lock,        // the program's own deny mode shown on the share byte
  MarkLookup,  // the look at dosemu2's marks
  ShareTest,   // the test that locks work on a file system at all
};
std::string_view CallName(HostCall call);

// What the host's own check of a file found, where the system itself reported nothing.
enum class HostFinding {
  None,
  SymbolicLink,  // a file to be written or created is a link
  Directory,     // only regular files are files here
  Fifo,
  Device,
  OtherKind,      // a socket, or anything else that is no regular file
  HeldByAnother,  // another opener's deny mode refuses this open
  SeveralNames,   // a file to be written has more than one name
  NotOpen,        // a use of a closed file
  NotAnswering,   // the file system gave no answer in time; detail: which, and how long
  GivenUpAtKey,   // the same, given up sooner since a key asked the run to end
};

struct HostCause {
  HostCall call = HostCall::Open;
  std::string path;  // the host path, or the name as built where it never became one
  long error = 0;    // the host's own error code; 0 for a finding
  HostFinding finding = HostFinding::None;
  std::string detail;  // what the finding's text names besides the path
  // Who keeps the program out, for a refusal by another opener, as far as the host can tell.
  FileHolders holders{};
};

// The host's own text of an error code and its name where the host has one:
// "Permission denied (EACCES)" on POSIX, the system's message and its number on Windows.
std::string HostErrorText(long error);

// The cause as the host's tools say it: "open /srv/c/PCB/USERNET.XXX: Permission denied
// (EACCES)", or for a finding "/srv/c/PCB/NODE3/TOLVANE.ERR is a symbolic link"; a refusal
// names its holders: "/srv/c/TOLVANE/Tolvane.cfg is held by process 4242 (dosemu2.bin) with a
// classic write lock on the share byte".
std::string CauseText(const HostCause& cause);

// Raised by a host call that fails; dos/ catches it in one place and raises the run-time error
// of its cause. Its text is made only when asked for: on the program's path nothing asks, and
// the cause's text is made where its line is written.
class HostFailure : public std::exception {
 public:
  explicit HostFailure(HostCause cause) : cause_(std::move(cause)) {}
  const HostCause& Cause() const { return cause_; }
  const char* what() const noexcept override;

 private:
  HostCause cause_;
  mutable std::string text_;
};

}  // namespace vigilor
