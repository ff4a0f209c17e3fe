#include "config/startup_report.h"

#include "errors/error_handler.h"
#include "state/exit_codes.h"
#include "state/program_state.h"

namespace vigilor {

namespace {
constexpr int ReportToneFrequency = 1000;
constexpr double ReportToneTicks = 10;
}  // namespace

void EndWithFileReport(ProgramState& state, std::string_view secondLine) {
  ShowStartupReport(state.services.console, {"  *** Tolvane v1.0 ***", secondLine, "  Exiting..."});
  GuardedStep(state, [&] { state.services.sound.PlayTone(ReportToneFrequency, ReportToneTicks); });
  state.services.ExitProgram(ExitCodes::FileMissing);
}

}  // namespace vigilor
