#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "control/main_sequence.h"
#include "platform/posix/posix_host.h"
#include "state/program_state.h"

namespace {

// What the run-time reports for a failure inside itself.
constexpr int InternalErrorNumber = 51;

}  // namespace

int main(int argc, char** argv) {
  using namespace vigilor;
  RunOutcome outcome;
  // Caught here, so that the host is destroyed on the way out and the terminal restored: an
  // exception that no handler takes would reach std::terminate with the terminal raw.
  try {
    PosixHost host;
    RunTimeServices services(host, Environment::FromProcess(),
                             std::vector<std::string>(argv + 1, argv + argc));
    host.AttachScreen(services.screen);
    ProgramState state(services);
    outcome = RunProgram(state);
    host.Finish();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vigilor: internal error: %s\n", error.what());
    return InternalErrorNumber;
  } catch (...) {
    std::fprintf(stderr, "vigilor: internal error\n");
    return InternalErrorNumber;
  }
  // Written once the terminal is restored, so that it follows the final screen.
  if (!outcome.diagnostic.empty()) std::fprintf(stderr, "%s\n", outcome.diagnostic.c_str());
  return outcome.exitCode;
}
