#include <cstdio>
#include <string>
#include <vector>

#include "control/main_sequence.h"
#include "platform/posix/posix_host.h"
#include "state/program_state.h"

int main(int argc, char** argv) {
  using namespace vigilor;
  RunOutcome outcome;
  {
    PosixHost host;
    RunTimeServices services(host, Environment::FromProcess(),
                             std::vector<std::string>(argv + 1, argv + argc));
    host.AttachScreen(services.screen);
    ProgramState state(services);
    outcome = RunProgram(state);
    host.Finish();
  }
  // Written once the terminal is restored, so that it follows the final screen.
  if (!outcome.diagnostic.empty()) std::fprintf(stderr, "%s\n", outcome.diagnostic.c_str());
  return outcome.exitCode;
}
