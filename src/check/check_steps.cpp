#include "check/check_steps.h"

#include <new>
#include <utility>

#include "dos/dos_path.h"
#include "dos/host_errors.h"
#include "dos/run_time_error.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "host/host_paths.h"
#include "state/program_state.h"

namespace vigilor {

namespace {

[[noreturn]] void Stop(Verdict verdict) {
  throw CheckStop{std::move(verdict)};
}

}  // namespace

Verdict VerdictOf(const RunTimeError& error) {
  const int number = error.ErrorNumber();
  // The wait writes no line for an error of the run-time's own: its number says it.
  std::string cause =
      error.Cause() ? EndingErrorText(number, *error.Cause()) : ErrorNumberText(number);
  if (number == EndingOf(EndingId::SharingConflict).exitCode) {
    cause += " (a wait retries every " + std::to_string(RetryPauseSeconds) +
             " seconds and ends with " + std::to_string(number) + " after " +
             std::to_string(MaxRetries) + " tries)";
  }
  return {number, std::move(cause), std::nullopt};
}

void CheckSteps::RunStep(FunctionRef<void()> step) {
  try {
    step();
  } catch (const RunTimeError& error) {
    Stop(VerdictOf(error));
  } catch (const std::bad_alloc&) {
    Stop(VerdictOf(RunTimeError(ErrorNumbers::OutOfMemory)));
  }
}

void CheckSteps::OpenFile(const OpenedFile& file, const std::string& name) {
  FileChannels& files = state_.services.files;
  RunStep([&] {
    try {
      files.OpenFile(name, file.channel, file.recordLength, file.modeWord, MissingFile::Refuse);
    } catch (const RunTimeError& error) {
      if (file.missing != MissingFile::CreateEmpty ||
          error.ErrorNumber() != ErrorNumbers::FileNotFound) {
        throw;
      }
      // Where the wait creates the file: only a name that is not there at all would be made.
      const HostPath path = ToHostPath(name, state_.services.environment);
      if (HostEntryExists(path.path)) {
        HostCause cause;
        cause.call = HostCall::Open;
        cause.path = path.path;
        cause.finding = HostFinding::SymbolicLink;
        // Numbered by the one table, as the wait's refused create is.
        throw RunTimeErrorOf(cause);
      }
      // Made empty, it holds nothing: the package reads as not configured.
      Stop({EndingOf(EndingId::NotConfigured).exitCode,
            path.path + " is not there: a wait creates it empty, and it holds no record",
            EndingId::NotConfigured});
    }
  });
}

void CheckSteps::End(const EndingMet& ending, FunctionRef<void()> /*report*/) {
  Stop({EndingOf(ending.id).exitCode, ending.cause, ending.id});
}

}  // namespace vigilor
