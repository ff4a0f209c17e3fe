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

void NoteMissingFile(ProgramState& state, std::string_view name, NameSource source) {
  state.errors.AddDiagnostic("vigilor: " +
                             MissingFileCause(name, source, state.services.environment));
}

void EndWithFileReport(ProgramState& state, EndingId ending, std::string_view secondLine) {
  ShowStartupReport(state.services.console,
                    {EndingTexts::FrameTitle, secondLine, EndingTexts::FrameEnd});
  GuardedStep(state, [&] { state.services.sound.PlayTone(ReportToneFrequency, ReportToneTicks); });
  state.services.ExitProgram(EndingOf(ending).exitCode);
}

void ReportMissingFile(ProgramState& state, std::string_view shownName, NameSource source) {
  NoteMissingFile(state, shownName, source);
  EndWithFileReport(state, EndingId::FileMissing, MissingFileText(shownName));
}

void ReportMissingPackageFile(ProgramState& state, const std::string& name) {
  ReportMissingFile(state, name, NameSource::Host);
}

void ReportMissingBbsFile(ProgramState& state, const std::string& name) {
  ReportMissingFile(state, ShownName(name), NameSource::DosFile);
}

}  // namespace vigilor
