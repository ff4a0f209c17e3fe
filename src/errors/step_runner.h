// How a reading sequence runs: its service steps, its opens of the files of the table and the
// endings it meets. Each reading sequence (PCBOARD.DAT to line 100, the status file's header,
// bitmap and letter, the options record and its check, the node's record) is one function
// that takes its runner: the wait runs it under the error handler (GuardedSteps), the set-up
// check runs the same function to find the first fault that a wait would meet, and ends
// nothing. So the check cannot read the files otherwise than the wait does.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "state/endings.h"

namespace vigilor {

struct ProgramState;
struct OpenedFile;

// A callable taken by reference for a call made at once: no copy, no allocation, so that a
// wait's steady step allocates nothing.
template <class Signature>
class FunctionRef;
template <class Result, class... Arguments>
class FunctionRef<Result(Arguments...)> {
 public:
  // Implicit, so that a lambda is passed as it is written; it must outlive the call.
  template <class Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef>)
      FunctionRef(Callable&& callable)  // NOLINT(google-explicit-constructor)
      : object_(const_cast<void*>(static_cast<const void*>(&callable))),
        call_([](void* object, Arguments... arguments) -> Result {
          return (*static_cast<std::remove_reference_t<Callable>*>(object))(
              std::forward<Arguments>(arguments)...);
        }) {}
  Result operator()(Arguments... arguments) const {
    return call_(object_, std::forward<Arguments>(arguments)...);
  }

 private:
  void* object_;
  Result (*call_)(void*, Arguments...);
};

// An ending that a sequence has met, as the check names it: the row, and the cause in the
// words of the line that the wait writes to standard error for it (empty where it writes none).
struct EndingMet {
  EndingId id;
  std::string cause;
};

class StepRunner {
 public:
  // Runs one service step and returns what it returns.
  template <class Step>
  auto operator()(Step&& step) -> decltype(step()) {
    using Result = decltype(step());
    if constexpr (std::is_void_v<Result>) {
      auto run = [&] { step(); };
      RunStep(run);
    } else {
      std::optional<Result> result;
      auto run = [&] { result.emplace(step()); };
      RunStep(run);
      return std::move(*result);
    }
  }
  // Opens the entry's file under name, on its channel and with its mode.
  virtual void OpenFile(const OpenedFile& file, const std::string& name) = 0;
  // The sequence has met an ending: report is the wait's report of it, which ends the run.
  [[noreturn]] virtual void End(const EndingMet& ending, FunctionRef<void()> report) = 0;

 protected:
  StepRunner() = default;
  ~StepRunner() = default;
  StepRunner(const StepRunner&) = default;
  StepRunner& operator=(const StepRunner&) = default;
  virtual void RunStep(FunctionRef<void()> step) = 0;
};

// The wait's way: every step a guarded step, retried by the handler on a sharing conflict; an
// ending is its report, and its cause a line on standard error.
class GuardedSteps final : public StepRunner {
 public:
  explicit GuardedSteps(ProgramState& state) : state_(state) {}
  void OpenFile(const OpenedFile& file, const std::string& name) override;
  [[noreturn]] void End(const EndingMet& ending, FunctionRef<void()> report) override;

 private:
  void RunStep(FunctionRef<void()> step) override;
  ProgramState& state_;
};

}  // namespace vigilor
