#include "config/startup_report.h"

#include <string>

#include "dos/dos_path.h"
#include "errors/error_handler.h"
#include "state/endings.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {
constexpr int ReportToneFrequency = 1000;
constexpr double ReportToneTicks = 10;
}  // namespace

void NoteMissingFile(ProgramState& state, std::string_view name) {
  state.errors.AddDiagnostic("vigilor: " + MissingFileCause(name, state.services.environment));
}

void EndWithFileReport(ProgramState& state, EndingId ending, std::string_view secondLine) {
  ShowStartupReport(state.services.console,
                    {EndingTexts::FrameTitle, secondLine, EndingTexts::FrameEnd});
  GuardedStep(state, [&] { state.services.sound.PlayTone(ReportToneFrequency, ReportToneTicks); });
  state.services.ExitProgram(EndingOf(ending).exitCode);
}

void ReportMissingFile(ProgramState& state, std::string_view shownName) {
  NoteMissingFile(state, shownName);
  EndWithFileReport(state, EndingId::FileMissing, MissingFileText(shownName));
}

void ReportMissingPackageFile(ProgramState& state, const std::string& name) {
  ReportMissingFile(state, name);
}

void ReportMissingBbsFile(ProgramState& state, const std::string& name) {
  ReportMissingFile(state, ShownName(name));
}

}  // namespace vigilor
