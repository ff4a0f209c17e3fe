/*
 * Reads the options record in two stages that share state.options. ReadOptionsRecord loads it and
 * accepts it on its length alone; CheckOptionsRecord opens the file again and also demands the
 * configured version tag. Both take a StepRunner, so the set-up check can run the same readings as
 * the GuardedSteps callers.
 */
#include "config/options_file.h"

#include <string>
#include <string_view>

#include "config/node_config_file.h"
#include "config/package_directory.h"
#include "config/startup_report.h"
#include "dos/files.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "host/safe_name.h"
#include "prompt/attention_tone.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

constexpr std::int16_t DefaultPositiveSetting = 5;

// Why an options record does not make the package configured; empty when it does.
std::string NotConfiguredCause(std::int32_t length, const std::string& versionTag) {
  // The length is tested first, so a caller that already knows it is wrong may pass an empty tag,
  // as ReadOptionsRecord does.
  if (length != OptionsRecordLength) {
    return "Tolvane.opt is " + std::to_string(length) + " bytes, not " +
           std::to_string(OptionsRecordLength);
  }
  if (versionTag != OptionsLayout::ConfiguredVersionTag) {
    return "Tolvane.opt's version tag is " + QuotedText(versionTag) + ", not " +
           QuotedText(OptionsLayout::ConfiguredVersionTag);
  }
  return {};
}

}  // namespace

void LoadOptions(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  FindPackageDirectory(state);
  GuardedSteps steps(state);
  ReadOptionsRecord(state, steps);
}

void ReadOptionsRecord(ProgramState& state, StepRunner& steps) {
  FileChannels& files = state.services.files;
  // The options can be loaded more than once in a run, so the channel is freed before it is opened
  // again.
  files.CloseFile(OptionsChannel);
  FileOpening(state, OpenedFileId::Options).OpenOrReport(steps, MissingPackageFile);
  const std::int32_t length = steps([&] { return files.FileLength(OptionsChannel); });
  // Tested before the read, so that a file of another length never replaces the record in
  // state.options.
  if (length != OptionsRecordLength) {
    const EndingId ending = EndingId::OptionsDamaged;
    steps.End({ending, NotConfiguredCause(length, {})},
              [&] { EndWithFileReport(state, ending, EndingOf(ending).screenText); });
  }
  state.options.Assign(
      steps([&] { return files.ReadRecord(OptionsChannel, std::nullopt, OptionsRecordLength); }));
  state.SoundEnabled = state.options.SoundFlag();
  files.CloseFile(OptionsChannel);
}

void CheckConfiguration(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Configuration);
  // Has to run first: its LoadOptions finds the package directory in which the second half opens
  // Tolvane.opt.
  CheckNodeConfiguration(state);
  CheckOptionsRecord(state);
}

void CheckOptionsRecord(ProgramState& state) {
  GuardedSteps steps(state);
  CheckOptionsRecord(state, steps);
}

void CheckOptionsRecord(ProgramState& state, StepRunner& steps) {
  // The check always sounds its report, whatever the options say.
  state.SoundEnabled = true;
  FileChannels& files = state.services.files;
  FileOpening(state, OpenedFileId::OptionsCheck).Open(steps);
  state.options.Assign(
      steps([&] { return files.ReadRecord(OptionsChannel, std::nullopt, OptionsRecordLength); }));
  // Measured after the read here, since the cause needs both length and tag; a wrong length ends
  // as NotConfigured, not as OptionsDamaged.
  const std::int32_t length = steps([&] { return files.FileLength(OptionsChannel); });
  const std::string cause = NotConfiguredCause(length, state.options.VersionTag());
  if (cause.empty()) {
    // Zero or a negative setting becomes 5, in state.options only: nothing is written to the file
    // here, and the next ReadOptionsRecord brings back the file's value.
    if (state.options.PositiveSetting() <= 0) {
      state.options.SetPositiveSetting(DefaultPositiveSetting);
    }
    files.CloseAllFiles();
    return;
  }
  steps.End({EndingId::NotConfigured, cause}, [&] {
    AttentionTone(state);
    files.CloseAllFiles();
    EndNotConfigured(state);
  });
}

}  // namespace vigilor
