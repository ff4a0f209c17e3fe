/*
 * Ends the run when a needed file is missing or damaged. The two opener callbacks settle how the
 * name is shown and pass it to ReportMissingFile, which records a diagnostic and then hands over
 * to EndWithFileReport for the screen, the tone and the exit.
 */
#include "config/startup_report.h"

#include <string>

#include "dos/dos_path.h"
#include "errors/error_handler.h"
#include "state/exit_codes.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {
constexpr int ReportToneFrequency = 1000;
constexpr double ReportToneTicks = 10;
}  // namespace

void NoteMissingFile(ProgramState& state, std::string_view name) {
  state.errors.AddDiagnostic("vigilor: " + std::string(name) +
                             " not found: " + LookupText(name, state.services.environment));
}

void EndWithFileReport(ProgramState& state, std::string_view secondLine) {
  ShowStartupReport(state.services.console, {"  *** Tolvane v1.0 ***", secondLine, "  Exiting..."});
  GuardedStep(state, [&] { state.services.sound.PlayTone(ReportToneFrequency, ReportToneTicks); });
  state.services.ExitProgram(ExitCodes::FileMissing);
}

// The diagnostic has to be noted first, since EndWithFileReport never returns; RunProgram later
// passes it on with the exit code.
void ReportMissingFile(ProgramState& state, std::string_view shownName) {
  NoteMissingFile(state, shownName);
  EndWithFileReport(state, "  " + std::string(shownName) + " not found!");
}

void ReportMissingPackageFile(ProgramState& state, const std::string& name) {
  ReportMissingFile(state, name);
}

void ReportMissingBbsFile(ProgramState& state, const std::string& name) {
  ReportMissingFile(state, ShownName(name));
}

}  // namespace vigilor
