// The set-up check's way of running the wait's reading sequences (errors/step_runner.h): each
// step runs once, and the first that fails, or the first ending that a sequence meets, stops
// the sequence with the verdict that a wait would end with. Files are opened with the wait's
// channel and mode, so a hold that the wait meets is met here; none is ever created.
#pragma once

#include <optional>
#include <string>

#include "errors/step_runner.h"

namespace vigilor {

struct ProgramState;
class RunTimeError;

// What a wait would end with, and why, in the words of the wait's own line on standard error
// where it writes one.
struct Verdict {
  int exitCode = 0;
  std::string cause;
  // The ending's row; none for a run-time error.
  std::optional<EndingId> ending;
};

// Thrown out of a sequence at its first fault.
struct CheckStop {
  Verdict verdict;
};

class CheckSteps final : public StepRunner {
 public:
  explicit CheckSteps(ProgramState& state) : state_(state) {}
  // The wait's open, never creating: where the wait would create the file, the name is looked
  // at without following it, and what the wait would then meet is the verdict.
  void OpenFile(const OpenedFile& file, const std::string& name) override;
  [[noreturn]] void End(const EndingMet& ending, FunctionRef<void()> report) override;

 private:
  void RunStep(FunctionRef<void()> step) override;
  ProgramState& state_;
};

// The verdict of a run-time error that ends a wait.
Verdict VerdictOf(const RunTimeError& error);

}  // namespace vigilor
