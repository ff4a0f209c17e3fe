/*
 * Tries the host's own command forms first; any other command line runs the program on state built
 * inside the host.
 */
#include "control/main_sequence.h"
#include "main/host_forms.h"
#include "main/run_on_host.h"
#include "state/program_state.h"

int main(int argc, char** argv) {
  using namespace vigilor;
  if (const std::optional<int> answered = AnswerHostForm(argc, argv)) return *answered;
  return RunOnHost(argc, argv, [](RunTimeServices& services) {
    ProgramState state(services);
    return RunProgram(state);
  });
}
