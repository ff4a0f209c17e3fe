#include "config/package_text_file.h"

#include <string>

#include "config/options_file.h"
#include "config/startup_report.h"
#include "dos/files.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "layout/package_text_layout.h"
#include "state/exit_codes.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

void OpenTextFile(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  LoadOptions(state);
  FileChannels& files = state.services.files;
  files.CloseFile(PackageTextChannel);
  FileOpening text(state, OpenedFiles::PackageText);
  if (!FileExists(text.Name(), state.services.environment)) {
    ShowStartupReport(state.services.console,
                      {"Tolvane Text File Not Found!", "File name : " + text.Name(), "Exiting"});
    files.CloseAllFiles();
    // The run did not wait, so it must not end as a success would.
    state.services.ExitProgram(ExitCodes::FileMissing);
  }
  text.Open();
}

std::string ReadPackageText(ProgramState& state, float line) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  FileChannels& files = state.services.files;
  GuardedStep(state, [&] { files.SeekFile(PackageTextChannel, PackageTextPosition(line)); });
  std::string text = GuardedStep(state, [&] {
    return files.ReadRecord(PackageTextChannel, std::nullopt, PackageTextSlotLength);
  });
  // Only blanks are removed: zero bytes past the end of the file stay in the text.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace vigilor
