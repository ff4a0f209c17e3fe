#include "nodewait/node_wait.h"

#include <cmath>
#include <string>

#include "config/node_config_file.h"
#include "config/options_file.h"
#include "config/startup_report.h"
#include "dos/conversions.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "prompt/usage_screen.h"
#include "state/endings.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

constexpr int StepTicks = 16;
constexpr int PauseSteps = 10;
constexpr float ProbeCycle = 15;
constexpr int ConsoleRow = 25;
constexpr int EndingRow = 23;

// A status that could not be read is neither: no probe or confirmation succeeds on it.
bool InWantedState(const NodeStatus& status, const WaitMode& mode) {
  if (!status.known) return false;
  return mode.IsWanted(NodeCountsAsDown(status));
}

const NodeStatus& ReadAndShowStatus(ProgramState& state, NodeWatch& watch) {
  const NodeStatus& status = ReadNodeStatus(state, watch);
  ShowNodeStatus(state, status.text);
  return status;
}

void WriteConsoleRow(ProgramState& state, std::string text) {
  auto& console = state.services.console;
  console.MoveCursor(ConsoleRow, 1);
  console.SetColours(15, 1);
  console.WriteText(CentreText(text));
}

// Ten more steps with the countdown on row 25, then a second look. The keyboard is left alone:
// a key pressed now is taken by the next display step.
bool ConfirmedAfterPause(ProgramState& state, NodeWatch& watch, const WaitMode& mode) {
  for (int remaining = PauseSteps; remaining >= 1; --remaining) {
    WriteConsoleRow(state, "Pausing for" + NumberText(remaining) +
                               " seconds.  Making sure Node is not cycling.");
    state.services.clock.WaitTicks(StepTicks);
  }
  const NodeStatus& status = ReadAndShowStatus(state, watch);
  WriteConsoleRow(state, std::string(ScreenColumns, ' '));
  return InWantedState(status, mode);
}

[[noreturn]] void EndWait(ProgramState& state, EndingId id, std::string text, LineEnd lineEnd) {
  auto& console = state.services.console;
  state.services.files.CloseAllFiles();
  console.SetColours(15, 0);
  console.MoveCursor(ConsoleRow, 1);
  console.WriteText(std::string(ScreenColumns, ' '));
  console.MoveCursor(EndingRow, 1);
  const std::string line = CentreText(text);
  if (lineEnd == LineEnd::Yes) {
    console.WriteLine(line);
  } else {
    console.WriteText(line);
  }
  state.services.ExitProgram(EndingOf(id).exitCode);
}

[[noreturn]] void EndWait(ProgramState& state, EndingId id, LineEnd lineEnd) {
  EndWait(state, id, std::string(EndingOf(id).screenText), lineEnd);
}

}  // namespace

NodeWatch PrepareNodeWait(ProgramState& state, std::int16_t node, float maxTimeToWait) {
  const UnitOperation operation(state, ErrorUnit::Wait);
  InstallErrorHandler(state, ErrorUnit::Wait);
  LoadOptions(state);
  ReadNodeRecord(state, node, maxTimeToWait);
  const std::string statusName = FindNodeStatusFile(state, state.nodeConfig.NodeDir());
  return OpenNodeStatusFile(state, statusName, node);
}

std::int32_t ReadNodeRecord(ProgramState& state, std::int16_t node, float maxTimeToWait) {
  GuardedSteps steps(state);
  return ReadNodeRecord(state, node, maxTimeToWait, steps);
}

std::int32_t ReadNodeRecord(ProgramState& state, std::int16_t node, float maxTimeToWait,
                            StepRunner& steps) {
  auto& files = state.services.files;
  files.CloseAllFiles();
  FileOpening(state, OpenedFileId::NodeConfigWait).OpenOrReport(steps, MissingPackageFile);
  const std::int32_t length = steps([&] { return files.FileLength(NodeConfigChannel); });
  // Emptied since the start-up check: the package is no longer configured.
  if (length < NodeConfigRecordLength) {
    steps.End({EndingId::ConfigEmptied,
               "Tolvane.cfg is " + std::to_string(length) + " bytes: it holds no node record"},
              [&] {
                ConfigMissingWindow(state);
                state.services.ExitProgram(EndingOf(EndingId::ConfigEmptied).exitCode);
              });
  }
  const std::int32_t configured = ConfiguredNodeCount(length);
  if (node < 1 || node > configured) {
    steps.End({EndingId::NodeNotConfigured, "node " + std::to_string(node) +
                                                " is not configured: Tolvane.cfg holds " +
                                                std::to_string(configured) + " node records"},
              [&] { ShowUsage(state); });
  }
  if (!(maxTimeToWait >= 0 && maxTimeToWait <= HighestMaxTimeToWait)) {
    steps.End({EndingId::NodeNotConfigured, "the time limit is out of range"},
              [&] { ShowUsage(state); });
  }

  state.nodeConfig.Assign(
      steps([&] { return files.ReadRecord(NodeConfigChannel, node, NodeConfigRecordLength); }));
  steps([&] { files.CloseFile(NodeConfigChannel); });
  return length;
}

void WatchNode(ProgramState& state, NodeWatch& watch, float maxTimeToWait, const WaitMode& mode) {
  float waitCounter = 1;
  float cycleCounter = 1;
  for (;;) {
    waitCounter += 1;
    while (std::fmod(cycleCounter, ProbeCycle) != 0) {
      ReadAndShowStatus(state, watch);
      const std::string key = state.services.PollKey();
      ShowWaitCounters(state, waitCounter, maxTimeToWait);
      state.services.clock.WaitTicks(StepTicks);
      if (!key.empty()) EndWait(state, EndingId::UserAbort, LineEnd::Yes);
      if (!(maxTimeToWait > waitCounter)) break;
      waitCounter += 1;
      cycleCounter += 1;
    }

    cycleCounter = 1;
    if (InWantedState(ReadAndShowStatus(state, watch), mode) &&
        ConfirmedAfterPause(state, watch, mode)) {
      EndWait(state, EndingId::NodeReached,
              std::string(EndingTexts::NodeReachedStart) + NumberText(watch.node) +
                  std::string(mode.successText),
              LineEnd::No);
    }
    if (!(maxTimeToWait > waitCounter)) {
      EndWait(state, EndingId::TimeLimit, LineEnd::No);
    }
  }
}

void WaitForNode(ProgramState& state, const WaitMode& mode) {
  if (mode.location != LocationCodes::Caller) state.errors.LocationCode = mode.location;
  const UnitOperation operation(state, ErrorUnit::Wait);
  const float maxTimeToWait = state.MaxTimeToWait;
  NodeWatch watch = PrepareNodeWait(state, state.NodeNumber, maxTimeToWait);
  ShowWaitingScreen(state, mode);
  WatchNode(state, watch, maxTimeToWait, mode);
}

}  // namespace vigilor
