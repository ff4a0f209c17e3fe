/*
 * Waits for one BBS node to reach the state a mode asks for, then ends the program. Preparation
 * runs in a fixed order because each stage feeds the next: the node's record gives the directory,
 * the directory leads to the status file, and the opened file becomes the watch that the loop
 * reads through. The loop then alternates runs of display steps with probes, and a probe that
 * succeeds must be confirmed by a second look after a pause. One StatusSeen goes through every
 * read of the loop, so that an expired limit can be reported with what the node last showed.
 */
#include "nodewait/node_wait.h"

#include <cmath>
#include <string>

#include "config/node_config_file.h"
#include "config/options_file.h"
#include "config/startup_report.h"
#include "dos/conversions.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "host/safe_name.h"
#include "prompt/usage_screen.h"
#include "state/endings.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

// At about 18.2 ticks a second, a step of 16 ticks lasts some 0.88 seconds, so a limit counted in
// steps runs out sooner than the same number of seconds.
constexpr int StepTicks = 16;
constexpr int PauseSteps = 10;
// The cycle counter runs from 1 to 14 through display steps; at 15 the probe takes its turn.
constexpr float ProbeCycle = 15;
constexpr int ConsoleRow = 25;
constexpr int EndingRow = 23;

// A status that could not be read is neither: no probe or confirmation succeeds on it.
bool InWantedState(const NodeStatus& status, const WaitMode& mode) {
  // NodeCountsAsDown gives an answer even for an unread status (active 0 counts as down), so this
  // test has to come first.
  if (!status.known) return false;
  return mode.IsWanted(NodeCountsAsDown(status));
}

// What the node showed at the last read and since when, for the line of a wait whose limit
// runs out. The time is taken only when the status changes, into room the string keeps.
struct StatusSeen {
  bool read = false;
  bool known = false;
  bool down = false;
  std::uint8_t letter = 0;
  std::string since;  // HH:MM
};

const NodeStatus& ReadAndShowStatus(ProgramState& state, NodeWatch& watch, StatusSeen& seen) {
  const NodeStatus& status = ReadNodeStatus(state, watch);
  ShowNodeStatus(state, status.text);
  // Held at false while the status is unknown, so that only a known status can count as down.
  const bool down = status.known && NodeCountsAsDown(status);
  // The status text is not compared: a new text under the same letter keeps the old time, while a
  // change from 'O' to 'N' restarts it. The first read counts as a change, so the time is filled
  // in before LimitLine needs it.
  if (!seen.read || status.known != seen.known || down != seen.down ||
      status.statusLetter != seen.letter) {
    seen.read = true;
    seen.known = status.known;
    seen.down = down;
    seen.letter = status.statusLetter;
    // Keeps the first five characters of HH:MM:SS: 02:14:37 becomes 02:14.
    seen.since.assign(state.services.clock.TimeText(), 0, 5);
  }
  return status;
}

// A status letter as the line shows it: 'O', or where it does not print, escaped.
std::string LetterShown(std::uint8_t letter) {
  const std::string shown =
      SafeName(std::string(1, static_cast<char>(letter)), NameSource::DosFile);
  // A result that starts with $' already carries its quotes. A lone apostrophe cannot stand
  // between plain quotes, so it gets the escaped form.
  if (shown.starts_with("$'")) return shown;
  return shown == "'" ? "$'\\''" : "'" + shown + "'";
}

// "node 3 still up after 680 steps: status 'O' unchanged since 02:14"
std::string LimitLine(const NodeWatch& watch, const StatusSeen& seen, float maxTimeToWait) {
  const std::string node = "node " + std::to_string(watch.node);
  // The cast drops a fraction: a limit of 2.5 is shown as 2 steps.
  const std::string steps = " after " + std::to_string(static_cast<long>(maxTimeToWait)) + " steps";
  if (!seen.known) {
    return node + " still unknown" + steps + ": its status could not be read since " + seen.since;
  }
  return node + (seen.down ? " still down" : " still up") + steps + ": status " +
         LetterShown(seen.letter) + " unchanged since " + seen.since;
}

void WriteConsoleRow(ProgramState& state, std::string text) {
  auto& console = state.services.console;
  console.MoveCursor(ConsoleRow, 1);
  console.SetColours(15, 1);
  console.WriteText(CentreText(text));
}

// Ten more steps with the countdown on row 25, then a second look. The keyboard is left alone:
// a key pressed now is taken by the next display step.
bool ConfirmedAfterPause(ProgramState& state, NodeWatch& watch, const WaitMode& mode,
                         StatusSeen& seen) {
  // Counts from 10 down to 1, about 8.8 seconds in all. These steps are not added to the wait
  // counter, so each pause makes the real wait longer than the counter shows.
  for (int remaining = PauseSteps; remaining >= 1; --remaining) {
    WriteConsoleRow(state, "Pausing for" + NumberText(remaining) +
                               " seconds.  Making sure Node is not cycling.");
    state.services.clock.WaitTicks(StepTicks);
  }
  // This look also updates seen, so after a failed confirmation the limit line tells the newer
  // status.
  const NodeStatus& status = ReadAndShowStatus(state, watch, seen);
  WriteConsoleRow(state, std::string(ScreenColumns, ' '));
  return InWantedState(status, mode);
}

// Row 25 is blanked on background 0, so that neither the countdown nor its colour is left on the
// screen at the end.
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
  // Nodes and their records are both numbered from 1: with 3 records, node 3 is the last one
  // accepted, and 0 and 4 end here.
  const std::int32_t configured = ConfiguredNodeCount(length);
  if (node < 1 || node > configured) {
    steps.End(
        {EndingId::NodeNotConfigured,
         "node " + std::to_string(node) + " is not configured: Tolvane.cfg holds " +
             std::to_string(configured) + (configured == 1 ? " node record" : " node records")},
        [&] { ShowUsage(state); });
  }
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too. 0
  // itself is accepted.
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
  // Both counters hold whole numbers, which a float keeps exact well past the highest limit of
  // 999999.
  float waitCounter = 1;
  float cycleCounter = 1;
  StatusSeen seen;
  for (;;) {
    // Counts the probe's turn: a full cycle adds 15, 14 in the display steps and 1 here.
    waitCounter += 1;
    while (std::fmod(cycleCounter, ProbeCycle) != 0) {
      ReadAndShowStatus(state, watch, seen);
      const std::string key = state.services.PollKey();
      ShowWaitCounters(state, waitCounter, maxTimeToWait);
      state.services.clock.WaitTicks(StepTicks);
      // The key was polled before the wait but is acted on after it, so the step in which it is
      // taken still runs its full length.
      if (!key.empty()) EndWait(state, EndingId::UserAbort, LineEnd::Yes);
      // With a limit of 0 the counter already stands at 2 here, so even that wait gets one display
      // step and one probe. With a limit of 10 the loop is left after nine steps.
      if (!(maxTimeToWait > waitCounter)) break;
      waitCounter += 1;
      cycleCounter += 1;
    }

    // Without this reset the counter would stay at 15, and the loop would probe again and again
    // with no display step, delay or key poll between.
    cycleCounter = 1;
    if (InWantedState(ReadAndShowStatus(state, watch, seen), mode) &&
        ConfirmedAfterPause(state, watch, mode, seen)) {
      EndWait(state, EndingId::NodeReached,
              std::string(EndingTexts::NodeReachedStart) + NumberText(watch.node) +
                  std::string(mode.successText),
              LineEnd::No);
    }
    // Tested after the probe, so a node that arrives at the last step still counts as reached.
    if (!(maxTimeToWait > waitCounter)) {
      state.errors.AddDiagnostic("vigilor: " + LimitLine(watch, seen, maxTimeToWait));
      EndWait(state, EndingId::TimeLimit, LineEnd::No);
    }
  }
}

void WaitForNode(ProgramState& state, const WaitMode& mode) {
  // Set before the preparation, which can already fail. In the Caller mode the code in place is
  // left as it is.
  if (mode.location != LocationCodes::Caller) state.errors.LocationCode = mode.location;
  const UnitOperation operation(state, ErrorUnit::Wait);
  const float maxTimeToWait = state.MaxTimeToWait;
  NodeWatch watch = PrepareNodeWait(state, state.NodeNumber, maxTimeToWait);
  // Comes after the preparation, so a failure there ends the program before this window is opened,
  // and before WatchNode, which prints into it from its first step.
  ShowWaitingScreen(state, mode);
  WatchNode(state, watch, maxTimeToWait, mode);
}

}  // namespace vigilor
