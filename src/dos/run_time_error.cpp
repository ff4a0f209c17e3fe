/*
 * Builds the exception that carries a run-time error's number, its optional host cause and a
 * readable message. The constructor composes the message once, taking the wording from
 * ErrorMeaning, which searches a constant table.
 */
#include "dos/run_time_error.h"

#include <array>
#include <utility>

namespace vigilor {

namespace {
// The array takes its size from the rows, so a new error needs only its row here.
constexpr auto kMeanings = std::to_array<std::pair<int, std::string_view>>({
    {ErrorNumbers::IllegalFunctionCall, "illegal function call"},
    {ErrorNumbers::OutOfMemory, "out of memory"},
    {ErrorNumbers::BadFileNumber, "bad file name or number"},
    {ErrorNumbers::FileNotFound, "file not found"},
    {ErrorNumbers::BadFileMode, "bad file mode"},
    {ErrorNumbers::DeviceIoError, "device I/O error"},
    {ErrorNumbers::DiskFull, "disk full"},
    {ErrorNumbers::InputPastEndOfFile, "input past end of file"},
    {ErrorNumbers::BadRecordNumber, "bad record number"},
    {ErrorNumbers::BadFileName, "bad file name"},
    {ErrorNumbers::TooManyFiles, "too many files"},
    {ErrorNumbers::DeviceUnavailable, "device unavailable"},
    {ErrorNumbers::CommunicationBufferOverflow, "communication-buffer overflow"},
    {ErrorNumbers::PermissionDenied, "permission denied"},
    {ErrorNumbers::DiskNotReady, "disk not ready"},
    {ErrorNumbers::DiskMediaError, "disk-media error"},
    {ErrorNumbers::AdvancedFeatureUnavailable, "advanced feature unavailable"},
    {ErrorNumbers::PathFileAccessError, "path/file access error"},
    {ErrorNumbers::PathNotFound, "path not found"},
});
}  // namespace

// The view returned points at a string literal and so never dangles. A number without a row still
// gets a text, which lets the constructor accept any number.
std::string_view ErrorMeaning(int errorNumber) {
  for (const auto& [number, meaning] : kMeanings) {
    if (number == errorNumber) return meaning;
  }
  return "unknown error";
}

// Error 53 gives "run-time error 53 (file not found)". The text is built from the parameter, not
// from the member, so it doesn't depend on the order in which members are initialised.
RunTimeError::RunTimeError(int errorNumber, std::optional<HostCause> cause)
    : errorNumber_(errorNumber),
      cause_(std::move(cause)),
      message_("run-time error " + std::to_string(errorNumber) + " (" +
               std::string(ErrorMeaning(errorNumber)) + ")") {}

}  // namespace vigilor
