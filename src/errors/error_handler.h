// The run-time error handler. The program's operations fall into three units (start-up,
// configuration, wait), each served by its own instance of the handler with its own retry
// count. An operation marks its unit for as long as it runs (UnitOperation); an error goes to
// the instance of the innermost running operation whose unit has been installed, so an
// operation of a unit not installed yet leaves its errors to its caller's unit.
#pragma once

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "dos/environment.h"
#include "dos/run_time_error.h"
#include "state/endings.h"
#include "state/error_state.h"

namespace vigilor {

struct ProgramState;

// Installs the unit's instance for the rest of the run and makes it the active one.
void InstallErrorHandler(ProgramState& state, ErrorUnit unit);

// Held by an operation for its whole run: while it lasts, errors go to its unit's instance
// (once installed); on leaving, the caller's unit is active again.
class UnitOperation {
 public:
  UnitOperation(ProgramState& state, ErrorUnit unit);
  ~UnitOperation();
  UnitOperation(const UnitOperation&) = delete;
  UnitOperation& operator=(const UnitOperation&) = delete;

 private:
  ErrorState& errors_;
  int exceptionsAtEntry_;
};

// Handles a run-time error of the active unit. Returns only when the failed step is to be run
// again (a sharing conflict with retries left); otherwise it ends the program, and the error's
// cause, where it has one, is named on standard error once the terminal is restored.
void HandleRunTimeError(ProgramState& state, int errorNumber,
                        std::optional<ErrorCause> cause = std::nullopt);

// An error that no guarded step took: reported by the unit it left, never retried.
[[noreturn]] void HandleUnguardedError(ProgramState& state, int errorNumber,
                                       std::optional<ErrorCause> cause = std::nullopt);

// Runs one service step; a run-time error goes to the handler, which may run the step again.
template <class Step>
auto GuardedStep(ProgramState& state, Step&& step) -> decltype(step()) {
  for (;;) {
    int errorNumber = 0;
    std::optional<ErrorCause> cause;
    try {
      return step();
    } catch (const RunTimeError& error) {
      errorNumber = error.ErrorNumber();
      cause = error.Cause();
    } catch (const std::bad_alloc&) {
      errorNumber = ErrorNumbers::OutOfMemory;
    }
    HandleRunTimeError(state, errorNumber, std::move(cause));
  }
}

// The line on standard error of an error that ends the run, after "vigilor: ": its cause, then
// the run-time error.
std::string EndingErrorText(int errorNumber, const ErrorCause& cause);

// The handler's texts, for the report and the tests.
std::string ReportFileName(const ProgramState& state);
std::string ErrorCodeText(const ProgramState& state);
struct ReportTexts {
  std::string text1;
  std::string text2;
};
ReportTexts ReportTextsOf(const ProgramState& state, ErrorUnit unit, int errorNumber);
// The log's DOS name: the trimmed NodeDir + "\TOLVANE.ERR" (a host path gets "/"); for a
// blank or bare-drive NodeDir, "\TOLVANE.ERR" in the root of the current drive.
std::string ErrorLogName(const ProgramState& state);
// The same for a NodeDir field as the record holds it.
std::string ErrorLogNameFor(const std::string& nodeDirField);
// The host path that a log's DOS name stands for: "\TOLVANE.ERR" is the root of the current
// drive ("/TOLVANE.ERR" where no mapped drive holds the working directory, "C:\TOLVANE.ERR" on
// Windows).
std::string ErrorLogHostPath(const std::string& name, const Environment& environment);

// The fixed error frame, straight onto the screen over whatever is there.
void DrawErrorBox(ProgramState& state);

}  // namespace vigilor
