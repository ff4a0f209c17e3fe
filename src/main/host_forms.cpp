#include "main/host_forms.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/command_line.h"
#include "control/host_commands.h"
#include "dos/environment.h"
#include "host/host_process.h"
#include "state/exit_codes.h"

namespace vigilor {

namespace {

// Writes the whole text (a NUL in it too) and flushes it; the errno of a failed write, else 0.
int WriteAll(std::FILE* stream, const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

}  // namespace

std::optional<int> AnswerHostForm(int argc, char** argv) {
  const HostCommand command = ParseHostCommand(ProgramArguments(argc, argv));
  if (command.form == HostForm::None) return std::nullopt;
#ifdef SIGPIPE
  // A reader that stops early (| head) must not change the exit code: the write just fails.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const HostAnswer answer = AnswerHostCommand(command, Environment::FromProcess());
  const int outError = WriteAll(stdout, answer.out);
  WriteAll(stderr, answer.err);
  // A reader that has seen enough (| head) is no failure; anything else that kept the text
  // from its reader is, as it is for every tool.
  if (outError == 0 || WriteFoundNoReader(outError)) return answer.exitCode;
  WriteAll(stderr, std::string("vigilor: write error: ") + std::strerror(outError) + "\n");
  return ExitCodes::OutputFailed;
}

}  // namespace vigilor
