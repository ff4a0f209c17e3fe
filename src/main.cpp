#include "control/main_sequence.h"
#include "platform/host_main.h"
#include "platform/run_time_error.h"

int main(int argc, char** argv) {
  using namespace vigilor;
  return RunOnHost(argc, argv, [](RunTimeServices& services) {
    ProgramState state(services);
    const RunOutcome outcome = RunProgram(state);
    ProgramEnd end{outcome.exitCode, {}};
    if (outcome.unhandledError) {
      end.lateMessage =
          std::string("vigilor: ") + RunTimeError(*outcome.unhandledError).what() + "\n";
    }
    return end;
  });
}
