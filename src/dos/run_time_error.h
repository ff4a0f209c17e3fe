// The numbered run-time errors that the services raise, their causes, and the program's way out.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/host_error.h"

namespace vigilor {

// Run-time error numbers, as the error handler and the exit codes know them.
namespace ErrorNumbers {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int OutOfMemory = 7;
// What the run-time reports for a failure inside itself: the program's exit code when something
// that no handler takes reaches the host's entry.
inline constexpr int InternalError = 51;
inline constexpr int BadFileNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int BadRecordNumber = 63;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int CommunicationBufferOverflow = 69;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
inline constexpr int AdvancedFeatureUnavailable = 73;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
}  // namespace ErrorNumbers

// A short English meaning of an error number, for the one-line report of an unhandled error.
std::string_view ErrorMeaning(int errorNumber);
// "run-time error 53 (file not found)".
std::string ErrorNumberText(int errorNumber);

// What the program's own look at a DOS name or a file found, where the host reported nothing.
struct DosFinding {
  enum class Kind {  // EndsBeforeLine last
    UnmappedDrive,   // name: the DOS name; detail: the drive mappings in force
    ReadByThisRun,   // name: the host path of a file to be written that the run has read
    EndsBeforeLine,  // name: the host path of a text file; detail: the lines it has
  };
  Kind kind;
  std::string name;
  std::string detail;
};

// Why a run-time error happened, as one value: the host's cause or the program's own finding.
using ErrorCause = std::variant<HostCause, DosFinding>;

// The cause as the host's tools say it (host/host_error.h), a finding in the same form:
// "C:\X\Y.DAT: drive C: is not mapped (TOLVANE_DRIVES=...)". Made where its line is written.
std::string CauseText(const ErrorCause& cause);

// Raised by a service that fails; caught where the calling unit's handler is installed. An
// error that comes from the host, or from a look of the program's own at a name or a file,
// carries its cause; an error of the run-time's own (a bad argument) has none.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int errorNumber) : errorNumber_(errorNumber) {}
  RunTimeError(int errorNumber, ErrorCause cause)
      : errorNumber_(errorNumber), cause_(std::move(cause)) {}
  int ErrorNumber() const { return errorNumber_; }
  const std::optional<ErrorCause>& Cause() const { return cause_; }
  // Its texts are made where they are written (ErrorNumberText, CauseText).
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int errorNumber_;
  std::optional<ErrorCause> cause_;
};

// Ending the program unwinds to main as this exception, so that every destructor (the terminal
// restore above all) runs and tests can run the whole program in-process.
class ProgramExit {
 public:
  explicit ProgramExit(int exitCode) : exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

}  // namespace vigilor
