#include "main/host_forms.h"

#include <csignal>
#include <cstdio>

#include "control/command_line.h"
#include "control/host_commands.h"
#include "dos/environment.h"
#include "host/host_process.h"

namespace vigilor {

std::optional<int> AnswerHostForm(int argc, char** argv) {
  const HostCommand command = ParseHostCommand(ProgramArguments(argc, argv));
  if (command.form == HostForm::None) return std::nullopt;
#ifdef SIGPIPE
  // A reader that stops early (| head) must not change the exit code: the write just fails.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const HostAnswer answer = AnswerHostCommand(command, Environment::FromProcess());
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  return answer.exitCode;
}

}  // namespace vigilor
