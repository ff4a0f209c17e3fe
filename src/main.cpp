#include <csignal>
#include <cstdio>

#include "control/command_line.h"
#include "control/host_commands.h"
#include "control/main_sequence.h"
#include "dos/environment.h"
#include "host/host_main.h"
#include "state/program_state.h"

int main(int argc, char** argv) {
  using namespace vigilor;
  // The host's own forms take neither the terminal nor the console: they print and end.
  const HostCommand command = ParseHostCommand(ProgramArguments(argc, argv));
  if (command.form != HostForm::None) {
#ifdef SIGPIPE
    // A reader that stops early (| head) must not change the exit code: the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const HostAnswer answer = AnswerHostCommand(command, Environment::FromProcess());
    std::fputs(answer.out.c_str(), stdout);
    std::fputs(answer.err.c_str(), stderr);
    return answer.exitCode;
  }
  return RunOnHost(argc, argv, [](RunTimeServices& services) {
    ProgramState state(services);
    const RunOutcome outcome = RunProgram(state);
    ProgramEnd end{outcome.exitCode, {}};
    if (!outcome.diagnostic.empty()) end.lateMessage = outcome.diagnostic + "\n";
    return end;
  });
}
