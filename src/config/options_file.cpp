/*
 * Reads the one-record options file into the shared state and checks that the package has been
 * configured. LoadOptions can be called repeatedly: it looks for the package directory again and
 * replaces the options and the sound setting. CheckConfiguration tests the node file first, which
 * itself runs LoadOptions, and then the options record; a failure in either half ends the run.
 */
#include "config/options_file.h"

#include <string>

#include "config/node_config_file.h"
#include "config/package_directory.h"
#include "config/startup_report.h"
#include "dos/files.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "prompt/attention_tone.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

void LoadOptions(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  FindPackageDirectory(state);
  FileChannels& files = state.services.files;
  files.CloseFile(OptionsChannel);
  FileOpening(state, OpenedFileId::Options).OpenOrReport(ReportMissingPackageFile);
  // The length must match exactly, so a longer file is refused as well as a shorter one.
  // EndWithFileReport does not return, so the read below meets a file of the right size.
  if (GuardedStep(state, [&] { return files.FileLength(OptionsChannel); }) != OptionsRecordLength) {
    EndWithFileReport(state, " Tolvane Not Configured!");
  }
  state.options.Assign(GuardedStep(
      state, [&] { return files.ReadRecord(OptionsChannel, std::nullopt, OptionsRecordLength); }));
  state.SoundEnabled = state.options.SoundFlag();
  files.CloseFile(OptionsChannel);
}

void CheckConfiguration(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Configuration);
  CheckNodeConfiguration(state);
  CheckOptionsRecord(state);
}

void CheckOptionsRecord(ProgramState& state) {
  // The check always sounds its report, whatever the options say.
  state.SoundEnabled = true;
  FileChannels& files = state.services.files;
  FileOpening(state, OpenedFileId::OptionsCheck).Open();
  state.options.Assign(GuardedStep(
      state, [&] { return files.ReadRecord(OptionsChannel, std::nullopt, OptionsRecordLength); }));
  const std::int32_t length = GuardedStep(state, [&] { return files.FileLength(OptionsChannel); });
  if (length == OptionsRecordLength &&
      state.options.VersionTag() == OptionsLayout::ConfiguredVersionTag) {
    // A zero or negative setting becomes 5 in memory; the file is not written, and the next
    // LoadOptions brings its own value back.
    if (state.options.PositiveSetting() <= 0) state.options.SetPositiveSetting(5);
    files.CloseAllFiles();
    return;
  }
  AttentionTone(state);
  files.CloseAllFiles();
  EndNotConfigured(state);
}

}  // namespace vigilor
