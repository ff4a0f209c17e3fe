/*
 * Tells whether the node configuration file holds a record, and draws the reports for a package
 * without one. CheckNodeConfiguration loads the options first, because that finds the package
 * directory, then gives CheckNodeRecords a GuardedSteps runner. The set-up check calls
 * CheckNodeRecords with a runner of its own, so both read in the same order.
 */
#include "config/node_config_file.h"

#include <string>

#include "config/options_file.h"
#include "config/package_text_file.h"
#include "config/startup_report.h"
#include "dos/conversions.h"
#include "dos/files.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "prompt/attention_tone.h"
#include "prompt/usage_screen.h"
#include "state/endings.h"
#include "state/program_state.h"

namespace vigilor {

std::int32_t ConfiguredNodeCount(std::int32_t fileLength) {
  return static_cast<std::int32_t>(
      RoundToInteger(static_cast<double>(fileLength) / NodeConfigRecordLength));
}

void EndNotConfigured(ProgramState& state) {
  const Ending& ending = EndingOf(EndingId::NotConfigured);
  ShowStartupReport(state.services.console, {EndingTexts::NotConfiguredTitle, ending.screenText});
  state.services.ExitProgram(ending.exitCode);
}

void CheckNodeConfiguration(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Configuration);
  state.errors.LocationCode = LocationCodes::CheckConfiguration;
  InstallErrorHandler(state, ErrorUnit::Configuration);
  LoadOptions(state);
  GuardedSteps steps(state);
  CheckNodeRecords(state, steps);
}

std::int32_t CheckNodeRecords(ProgramState& state, StepRunner& steps) {
  FileChannels& files = state.services.files;
  FileOpening(state, OpenedFileId::NodeConfigCheck).Open(steps);
  const std::int32_t length = steps([&] { return files.FileLength(ConfigCheckChannel); });
  // One whole record is the least that passes: 86 bytes end here, 87 go on.
  if (length < NodeConfigRecordLength) {
    steps.End({EndingId::NotConfigured,
               "Tolvane.cfg is " + std::to_string(length) + " bytes: it holds no node record"},
              [&] {
                AttentionTone(state);
                // Must come before EndNotConfigured, which does not return.
                files.CloseAllFiles();
                EndNotConfigured(state);
              });
  }
  // This closes the other channels too, so a caller that still needs the package text has to open
  // it again.
  files.CloseAllFiles();
  return length;
}

void ConfigMissingWindow(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Configuration);
  state.errors.LocationCode = LocationCodes::ConfigMissingWindow;
  InstallErrorHandler(state, ErrorUnit::Configuration);
  // Reloads the options and opens the text file that ReadPackageText reads from in the drawing
  // below.
  OpenTextFile(state);
  DrawConfigMissingWindow(state);
}

void DrawConfigMissingWindow(ProgramState& state) {
  WindowToolkit& windows = state.windows;
  windows.OpenWindow(MessageWindowLayout(9, 16));

  windows.SetWindowCursor(0, 1);
  windows.SetWindowColours(4, 7);
  windows.PrintInWindow(PrintModes::Centred, ReadPackageText(state, 211) + " ");
  windows.SetWindowColours(0, 7);
  // Rows 2 to 4 take texts 212 to 214.
  for (int row = 2; row <= 4; ++row) {
    windows.SetWindowCursor(row, 1);
    windows.PrintInWindow(PrintModes::Centred,
                          ReadPackageText(state, static_cast<float>(210 + row)));
  }
  windows.DrawWindowSeparator(7);
  // The last interior row: a centred print with its new line would scroll the texts above and
  // leave the separator's joints behind in the frame.
  windows.SetWindowCursor(8, 13);
  windows.PrintCentredInPlace(ReadPackageText(state, 49));

  PressKeyPrompt(state);
  windows.CloseWindow(1);
}

}  // namespace vigilor
