/*
 * Opens the package text file and reads single texts from it by line number. OpenTextFile loads
 * the options first, while OpenTextFileInPackage relies on the package directory being known
 * already. Either one must have run before ReadPackageText, which expects the channel to be open.
 */
#include "config/package_text_file.h"

#include <string>

#include "config/options_file.h"
#include "config/startup_report.h"
#include "dos/files.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "layout/package_text_layout.h"
#include "state/endings.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

// Shows the name it was given between two fixed texts, and closes the files before leaving, since
// ExitProgram is the last step.
[[noreturn]] void ReportMissingText(ProgramState& state, const std::string& name) {
  NoteMissingFile(state, name, NameSource::Host);
  ShowStartupReport(state.services.console,
                    {EndingOf(EndingId::TextFileMissing).screenText,
                     std::string(EndingTexts::TextFileLabel) + name, EndingTexts::TextFileEnd});
  state.services.files.CloseAllFiles();
  // The run did not wait, so it must not end as a success would.
  state.services.ExitProgram(EndingOf(EndingId::TextFileMissing).exitCode);
}

}  // namespace

void OpenTextFile(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  LoadOptions(state);
  OpenTextFileInPackage(state);
}

void OpenTextFileInPackage(ProgramState& state) {
  GuardedSteps steps(state);
  OpenTextFileInPackage(state, steps);
}

void OpenTextFileInPackage(ProgramState& state, StepRunner& steps) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  FileChannels& files = state.services.files;
  // Frees the channel first, so that opening the text file again while it is open starts afresh.
  files.CloseFile(PackageTextChannel);
  static constexpr MissingFileReport MissingText{EndingId::TextFileMissing, NameSource::Host,
                                                 &NameAsLookedFor, &ReportMissingText};
  FileOpening(state, OpenedFileId::PackageText).OpenOrReport(steps, MissingText);
}

std::string ReadPackageText(ProgramState& state, float line) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  FileChannels& files = state.services.files;
  // The read below names no record and so starts where this seek leaves the file; keep the two
  // together.
  GuardedStep(state, [&] { files.SeekFile(PackageTextChannel, PackageTextPosition(line)); });
  std::string text = GuardedStep(state, [&] {
    return files.ReadRecord(PackageTextChannel, std::nullopt, PackageTextSlotLength);
  });
  // Only blanks are removed: zero bytes past the end of the file stay in the text.
  text.erase(text.find_last_not_of(' ') + 1);
  // A slot of blanks alone comes back empty: npos + 1 wraps to 0, and the erase takes everything.
  return text;
}

}  // namespace vigilor
