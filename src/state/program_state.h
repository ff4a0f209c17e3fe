// The program-wide state of one run, created at start-up and shared by every operation.
#pragma once

#include <cstdint>
#include <string>

#include "dos/run_time_services.h"
#include "layout/package_records.h"
#include "screen/mouse.h"
#include "state/error_state.h"
#include "window/window_table.h"

namespace vigilor {

struct ProgramState {
  explicit ProgramState(RunTimeServices& runTime)
      : services(runTime), mouse(runTime.keyboard), windows(runTime.console, mouse) {}

  RunTimeServices& services;
  Mouse mouse;
  WindowToolkit windows;

  // The package directory, upper case with a trailing backslash (a host path keeps its case
  // and gets "/"), or empty for the current directory.
  std::string PackageDir;
  bool NoShareFlag = false;
  OptionsRecord options;
  bool SoundEnabled = false;
  NodeConfigRecord nodeConfig;

  std::int16_t NodeNumber = 0;
  float MaxTimeToWait = 0;

  ErrorState errors;
};

}  // namespace vigilor
