// The numbered run-time errors that the services raise, and the program's way out.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_error.h"

namespace vigilor {

// Run-time error numbers, as the error handler and the exit codes know them.
namespace ErrorNumbers {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int OutOfMemory = 7;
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

// Raised by a service that fails; caught where the calling unit's handler is installed. An
// error that comes from the host, or from a check of the program's own on a file, carries its
// cause: the call, the host path and the host's own error, or what was checked.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int errorNumber, std::optional<HostCause> cause = std::nullopt);
  int ErrorNumber() const { return errorNumber_; }
  const std::optional<HostCause>& Cause() const { return cause_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int errorNumber_;
  std::optional<HostCause> cause_;
  std::string message_;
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
