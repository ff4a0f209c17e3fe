/*
 * Ends the run by closing all files, then throwing ProgramExit.
 */
#include "platform/run_time_services.h"

#include "platform/run_time_error.h"

namespace vigilor {

void RunTimeServices::ExitProgram(int exitCode) {
  files.CloseAllFiles();
  throw ProgramExit(exitCode);
}

}  // namespace vigilor
