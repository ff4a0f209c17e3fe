/*
 * Turns the cause of a failed host call into one line of text. CauseText chooses between three
 * shapes: a call that got no answer, a finding about the path, and a call with its error code, the
 * last with any known holders appended. HostFailure::what builds the same line on first use and
 * keeps it in the exception.
 */
#include "host/host_error.h"

#include "host/safe_name.h"

namespace vigilor {

std::string_view CallName(HostCall call) {
  switch (call) {
    case HostCall::Open:
      return "open";
    case HostCall::Read:
      return "read";
    case HostCall::Write:
      return "write";
    case HostCall::Seek:
      return "seek";
    case HostCall::Stat:
      return "stat";
    case HostCall::Truncate:
      return "truncate";
    case HostCall::Close:
      return "close";
    case HostCall::List:
      return "list";
    case HostCall::LockProbe:
      return "lock probe";
    case HostCall::Lock:
      return "lock";
    case HostCall::MarkLookup:
      return "mark lookup";
    case HostCall::ShareTest:
      return "share test";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return "call";
}

namespace {

std::string FindingText(const HostCause& cause) {
  switch (cause.finding) {
    case HostFinding::SymbolicLink:
      return " is a symbolic link";
    case HostFinding::Directory:
      return " is a directory";
    case HostFinding::Fifo:
      return " is a FIFO";
    case HostFinding::Device:
      return " is a device";
    case HostFinding::OtherKind:
      return " is not a regular file";
    case HostFinding::HeldByAnother:
      // Named holders replace the call; without them the call shows which step met the conflict,
      // as in "is held by another program (lock probe)".
      if (!cause.holders.empty()) return " is held by " + HoldersText(cause.holders);
      return " is held by another program (" + std::string(CallName(cause.call)) + ")";
    case HostFinding::SeveralNames:
      return " has more than one name";
    case HostFinding::NotOpen:
      return " is not open";
    // CauseText deals with these three before it would call here, so the empty text is not used.
    case HostFinding::NotAnswering:
    case HostFinding::GivenUpAtKey:
    case HostFinding::None:
      break;
  }
  return "";
}

}  // namespace

std::string CauseText(const HostCause& cause) {
  const std::string path = SafeName(cause.path);
  // Has to precede the general finding test: FindingText gives nothing for these two, which would
  // leave the bare path.
  if (cause.finding == HostFinding::NotAnswering || cause.finding == HostFinding::GivenUpAtKey) {
    return std::string(CallName(cause.call)) + " " + path + ": no answer from " + cause.detail;
  }
  if (cause.finding != HostFinding::None) return path + FindingText(cause);
  std::string text =
      std::string(CallName(cause.call)) + " " + path + ": " + HostErrorText(cause.error);
  // A system that refuses the open itself (Windows) may still name who has the file.
  // A server's answer says itself who has the file open ("open by BBS from \\NODE2").
  if (!cause.holders.empty()) {
    // The first holder's kind sets the lead-in for the whole list.
    const HoldKind first = cause.holders.front().kind;
    const bool server = first == HoldKind::OpenOnServer || first == HoldKind::ServerRefused;
    text += (server ? ": " : ": held by ") + HoldersText(cause.holders);
  }
  return text;
}

// Building the text can throw, for instance when memory runs out, and what may not, so a fixed
// literal stands in. text_ then stays empty and the next call tries again. The pointer returned
// otherwise belongs to text_ and lasts no longer than this exception object.
const char* HostFailure::what() const noexcept {
  try {
    if (text_.empty()) text_ = CauseText(cause_);
  } catch (...) {
    return "host call failed";
  }
  return text_.c_str();
}

}  // namespace vigilor
