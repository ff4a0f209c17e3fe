// One program run in-process on the fake host: the run-time services with a given environment
// and arguments, and the program state over them. Steps that end the program report their
// exit code instead.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/run_time_error.h"
#include "dos/run_time_services.h"
#include "state/program_state.h"
#include "support/fake_host.h"

namespace vigilor::testing {

template <class HostType = FakeHost>
class BasicFakeProgram {
 public:
  explicit BasicFakeProgram(std::vector<std::string> environment,
                            std::vector<std::string> arguments = {},
                            NameMatching names = HostNameMatching())
      : services(host, Environment(std::move(environment), names), std::move(arguments)),
        state(services) {}

  // The exit code when the step ended the program; nullopt when it returned.
  template <class Step>
  std::optional<int> ExitCodeOf(Step&& step) {
    try {
      step();
    } catch (const ProgramExit& exit) {
      return exit.ExitCode();
    }
    return std::nullopt;
  }
  // Like ExitCodeOf, but a run-time error that leaves the step gives its number.
  template <class Step>
  std::optional<int> EndOf(Step&& step) {
    try {
      return ExitCodeOf(step);
    } catch (const RunTimeError& error) {
      return error.ErrorNumber();
    }
  }

  const ScreenBuffer& Screen() const { return services.screen; }

  HostType host;
  RunTimeServices services;
  ProgramState state;
};

using FakeProgram = BasicFakeProgram<>;

}  // namespace vigilor::testing
