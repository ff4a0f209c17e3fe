#include "main/run_on_host.h"

#include <cstdio>
#include <exception>
#include <string>

#include "dos/run_time_error.h"
#include "host/console_host.h"

namespace vigilor {

int RunOnHost(int argc, char** argv, const ProgramBody& body) {
  ProgramEnd end;
  // Caught here, so that the host is destroyed on the way out and the console restored: an
  // exception that no handler takes would reach std::terminate with the console raw.
  try {
    ConsoleHost host;
    RunTimeServices services(host, Environment::FromProcess(), ProgramArguments(argc, argv));
    host.AttachScreen(services.screen);
    end = body(services);
    host.Finish();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vigilor: internal error: %s\n", error.what());
    return ErrorNumbers::InternalError;
  } catch (...) {
    std::fprintf(stderr, "vigilor: internal error\n");
    return ErrorNumbers::InternalError;
  }
  if (!end.diagnostic.empty()) std::fputs((end.diagnostic + "\n").c_str(), stderr);
  return end.exitCode;
}

}  // namespace vigilor
