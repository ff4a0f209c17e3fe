#include "dos/run_time_error.h"

#include <array>
#include <string>
#include <utility>
#include <variant>

#include "host/safe_name.h"

namespace vigilor {

namespace {
constexpr auto Meanings = std::to_array<std::pair<int, std::string_view>>({
    {ErrorNumbers::IllegalFunctionCall, "illegal function call"},
    {ErrorNumbers::OutOfMemory, "out of memory"},
    {ErrorNumbers::InternalError, "internal error"},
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

std::string_view ErrorMeaning(int errorNumber) {
  for (const auto& [number, meaning] : Meanings) {
    if (number == errorNumber) return meaning;
  }
  return "unknown error";
}

std::string ErrorNumberText(int errorNumber) {
  return "run-time error " + std::to_string(errorNumber) + " (" +
         std::string(ErrorMeaning(errorNumber)) + ")";
}

namespace {

std::string FindingText(const DosFinding& finding) {
  const std::string name = SafeName(finding.name);
  switch (finding.kind) {
    case DosFinding::Kind::UnmappedDrive:
      return name + ": drive " + finding.name.substr(0, 2) + " is not mapped (" + finding.detail +
             ")";
    case DosFinding::Kind::ReadByThisRun:
      return name + " is a file this run has read";
    case DosFinding::Kind::EndsBeforeLine:
      return name + " ends after line " + finding.detail;
  }
  return name;
}

}  // namespace

std::string CauseText(const ErrorCause& cause) {
  if (const auto* host = std::get_if<HostCause>(&cause)) return CauseText(*host);
  return FindingText(std::get<DosFinding>(cause));
}

}  // namespace vigilor
