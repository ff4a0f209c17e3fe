// What the run-time error handler keeps for one run: the codes that operations set for its
// reports, the two lines of the error box, each unit's retry count, and which unit's instance
// takes an error now.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vigilor {

enum class ErrorUnit { StartUp = 0, Configuration = 1, Wait = 2 };  // Wait last
inline constexpr std::size_t ErrorUnitCount = static_cast<std::size_t>(ErrorUnit::Wait) + 1;

// The files that FileCode names in the handler's reports (errors/opened_files.h).
namespace FileCodes {
inline constexpr std::int16_t None = 0;
inline constexpr std::int16_t PackageText = 1;
inline constexpr std::int16_t NodeConfig = 4;
inline constexpr std::int16_t Options = 5;
inline constexpr std::int16_t BbsConfig = 6;
inline constexpr std::int16_t NodeStatus = 7;
}  // namespace FileCodes

// The codes that operations set on entry to name themselves in reports.
namespace LocationCodes {
inline constexpr std::int16_t StartUp = 0;
inline constexpr std::int16_t CheckConfiguration = 1;
inline constexpr std::int16_t ConfigMissingWindow = 2;
inline constexpr std::int16_t AttentionTone = 5;
inline constexpr std::int16_t ShowUsage = 8;
inline constexpr std::int16_t WaitForNodeUp = 9;
inline constexpr std::int16_t MainSequence = 66;
// Not a code: an operation that sets none, so that the code of the last one entered stays.
inline constexpr std::int16_t Caller = -1;
}  // namespace LocationCodes

struct ErrorState {
  std::int16_t LocationCode = 0;
  std::int16_t FileCode = 0;
  std::string ErrorText1;
  std::string ErrorText2;
  // The file opened last, as it was opened: the name that FileCodes 6 and 7 report, whatever
  // happens to NodeDir afterwards. Set with FileCode by FileOpening alone.
  std::string ReportedFile;

  // The unit whose instance takes an error raised now (see UnitOperation).
  ErrorUnit activeUnit = ErrorUnit::StartUp;
  std::array<std::int16_t, ErrorUnitCount> retryCount{};  // per unit, never reset
  std::array<bool, ErrorUnitCount> installed{};
  ErrorUnit lastInstalled = ErrorUnit::StartUp;
  std::vector<ErrorUnit> operationUnits;  // the units of the operations running, outermost first
  // The active unit where an error that no guarded step took began to unwind.
  std::optional<ErrorUnit> unwoundFrom;
  // The lines for standard error once the terminal is restored, one per cause (a log that could
  // not be written, the error that ended the run, a file not found), without the last line end.
  std::string diagnostic;
  // The host path of the log where an entry was written outside the node's directory (the root
  // of the current drive, before the node's record is read): the ending's line names it.
  std::string logOutsideNodeDir;
  // A cause met again (the log refused at each retry) is said once.
  void AddDiagnostic(const std::string& line) {
    if (("\n" + diagnostic + "\n").find("\n" + line + "\n") != std::string::npos) return;
    if (!diagnostic.empty()) diagnostic += '\n';
    diagnostic += line;
  }
};

}  // namespace vigilor
