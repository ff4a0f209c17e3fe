/*
 * Runs the program body on a console host and turns its result into the exit code.
 */
#include "platform/host_main.h"

#include <cstdio>

#include "platform/console_host.h"

namespace vigilor {

int RunOnHost(int argc, char** argv, const ProgramBody& body) {
  ProgramEnd end;
  {
    ConsoleHost host;
    RunTimeServices services(host, Environment::FromProcess(), ProgramArguments(argc, argv));
    host.AttachScreen(services.screen);
    end = body(services);
    host.Finish();
  }
  // Printed only once the block has destroyed the services and the host.
  if (!end.lateMessage.empty()) std::fputs(end.lateMessage.c_str(), stderr);
  return end.exitCode;
}

}  // namespace vigilor
