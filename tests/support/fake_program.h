// One program run in-process on the fake host: the run-time services with a given environment
// and arguments, and the program state over them. Steps that end the program report their
// exit code instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "dos/run_time_error.h"
#include "dos/run_time_services.h"
#include "state/program_state.h"
#include "support/fake_host.h"
#include "support/scratch_directory.h"
#include "support/temp_tree.h"

namespace vigilor::testing {

// A run's current drive of its own: a tree that holds the working directory for as long as
// the run lasts, mapped as a drive, so that a name on the current drive (the log of an error
// before any node directory is known, "\TOLVANE.ERR") lands in the test's tree and never in the
// host's root. Where drive letters are the system's own (Windows) the working directory alone
// moves.
class OwnCurrentDrive {
 public:
  OwnCurrentDrive() : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(tree_.Root());
  }
  ~OwnCurrentDrive() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  OwnCurrentDrive(const OwnCurrentDrive&) = delete;
  OwnCurrentDrive& operator=(const OwnCurrentDrive&) = delete;

  // The environment with the tree mapped as one more drive, after the test's own drives.
  std::vector<std::string> Mapped(std::vector<std::string> environment) const {
    if (!TreesAreHostPaths()) return environment;
    const std::string prefix = "TOLVANE_DRIVES=";
    const std::string drive = "Z=" + tree_.Root().string();
    for (std::string& entry : environment) {
      if (entry.compare(0, prefix.size(), prefix) == 0) {
        entry += ";" + drive;
        return environment;
      }
    }
    environment.push_back(prefix + drive);
    return environment;
  }
  const TempTree& Tree() const { return tree_; }

 private:
  TempTree tree_;
  std::filesystem::path saved_;
};

template <class HostType = FakeHost>
class BasicFakeProgram {
 public:
  explicit BasicFakeProgram(std::vector<std::string> environment,
                            std::vector<std::string> arguments = {},
                            NameMatching names = HostNameMatching())
      : services(host, Environment(currentDrive.Mapped(std::move(environment)), names),
                 std::move(arguments)),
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

  OwnCurrentDrive currentDrive;
  HostType host;
  RunTimeServices services;
  ProgramState state;
};

using FakeProgram = BasicFakeProgram<>;

}  // namespace vigilor::testing
