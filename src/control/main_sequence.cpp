#include "control/main_sequence.h"

#include <new>
#include <string>

#include "config/options_file.h"
#include "config/package_text_file.h"
#include "control/command_line.h"
#include "dos/files.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "nodewait/node_wait.h"
#include "prompt/usage_screen.h"
#include "state/endings.h"
#include "state/program_state.h"

namespace vigilor {

ProgramEnd RunProgram(ProgramState& state) {
  int exitCode = 0;
  try {
    try {
      // Start-up: the window tables and error texts are fresh in the state.
      InstallErrorHandler(state, ErrorUnit::StartUp);
      state.errors.LocationCode = LocationCodes::StartUp;
      MainSequence(state);
    } catch (const RunTimeError& error) {
      HandleUnguardedError(state, error.ErrorNumber(), error.Cause());
    } catch (const std::bad_alloc&) {
      // Memory that runs out anywhere is the run-time's out-of-memory error.
      HandleUnguardedError(state, ErrorNumbers::OutOfMemory);
    }
  } catch (const ProgramExit& exit) {
    exitCode = exit.ExitCode();
  }
  return {exitCode, state.errors.diagnostic};
}

void CheckFileSharing(ProgramState& state, bool shareInstalled, bool netWareShellPresent) {
  if (shareInstalled || netWareShellPresent || state.NoShareFlag) return;
  Console& console = state.services.console;
  console.SetColours(15, 0);
  console.ClearScreen();
  state.services.files.CloseAllFiles();
  GuardedStep(state, [&] { state.services.sound.PlayTone(1000, 1); });
  const Ending& ending = EndingOf(EndingId::NoFileSharing);
  console.WriteLine(ending.screenText);
  // The run did not wait, so it must not end as a success would.
  state.services.ExitProgram(ending.exitCode);
}

void MainSequence(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::StartUp);
  state.errors.LocationCode = LocationCodes::MainSequence;
  InstallErrorHandler(state, ErrorUnit::StartUp);
  LoadOptions(state);
  // This loads the options a second time before opening the texts, so the directory and
  // NoShareFlag are worked out again too.
  OpenTextFile(state);

  Console& console = state.services.console;
  console.SetScreenRows(25);
  console.SetColours(0, 0);
  console.ClearScreen();
  console.MoveCursor(1, 1);
  console.SetColours(15, 0);
  console.WriteLine("Initalizing...");

  // A test that fails for another reason than missing lock support is a run-time error.
  const bool shareInstalled = ProbeFileSharing(state, OpenedFileId::SharingTest);
  CheckFileSharing(state, shareInstalled, NetWareShellPresent());

  state.mouse.ResetMouse();
  state.windows.InitWindows();
  const std::string commandText = state.services.CommandTail();
  if (commandText.empty()) {
    state.mouse.ShowMousePointer();
  } else {
    console.SetColours(15, 0);
    console.ClearScreen();
  }

  // An unconfigured package ends the run here, before the command is parsed, whatever was typed.
  // On success all files are closed, the text file included.
  CheckConfiguration(state);
  state.services.files.CloseFile(OptionsChannel);

  const ParsedCommand parsed = ParseCommandText(commandText);
  // Both values are stored before the mode is looked at; without a command word they are 0. A node
  // such as 40000, too large for 16 bits, arrives as -32768.
  state.NodeNumber = parsed.nodeNumber;
  state.MaxTimeToWait = parsed.maxTimeToWait;
  if (parsed.mode != nullptr) WaitForNode(state, *parsed.mode);
  state.windows.InitWindows();
  ShowUsage(state);
}

}  // namespace vigilor
