/*
 * Finds the BBS's node-status file and reads one watched node's state from it. The file's name
 * comes from a line of the BBS configuration file, and the file is looked for before a wait opens
 * it. Opening reads the header and works out where the node's bit and record lie; NodeWatch
 * carries that placement, the channel and the last status from one read to the next. Each read
 * first checks that the name still belongs to the open file, then that the file is long enough,
 * and only then decodes.
 */
#include "nodewait/node_status_file.h"

#include <array>
#include <optional>
#include <utility>

#include "config/startup_report.h"
#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "errors/error_handler.h"
#include "state/endings.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

// Padded to the same width as a decoded status, so a caller can show either in the same room.
NodeStatus UnknownStatus() {
  NodeStatus status;
  status.known = false;
  status.text = UnknownStatusText;
  status.text.resize(StatusTextWidth, ' ');
  return status;
}

// Reads the header and places the node by it, once the file holds a whole header.
void PlaceByHeader(ProgramState& state, NodeWatch& watch, StepRunner& steps) {
  auto& files = state.services.files;
  const std::int32_t length = steps([&] { return files.FileLength(watch.Channel); });
  // A file still too short leaves the watch unplaced, and the next ReadNodeStatus tries the header
  // again.
  if (length < NodeStatusHeaderLength) return;
  const std::string header =
      steps([&] { return files.ReadRecord(watch.Channel, 1, NodeStatusHeaderLength); });
  watch.header = DecodeNodeStatusHeader(header);
  // Kept for later reads: the placement is worked out again only after the file is reopened.
  watch.placement = PlaceNode(watch.header.nodeCount, watch.header.recordSize, watch.node);
  watch.placed = true;
}

// Opens the status file (deny none, so the running nodes keep full access; read only on the
// host, since nothing is ever written) and places the node by its header.
void OpenStatusChannel(ProgramState& state, NodeWatch& watch, StepRunner& steps) {
  // Cleared before the open, so that a new file with a short header is not read by the old file's
  // placement.
  watch.placed = false;
  FileOpening(state, OpenedFileId::NodeStatus, watch.name).Open(steps);
  PlaceByHeader(state, watch, steps);
}

}  // namespace

// Leading dots are skipped and the rest is cut at its next dot: USERNET.DAT gives USERNET.XXX,
// while empty text or nothing but dots gives just .XXX.
std::string NodeStatusFileName(std::string_view line41) {
  const std::string trimmed = TrimText(line41);
  const auto start = trimmed.find_first_not_of('.');
  std::string name;
  if (start != std::string::npos) {
    name = trimmed.substr(start, trimmed.find('.', start) - start);
  }
  return name + ".XXX";
}

// Both positions are 1-based, so a position equal to the length is the last byte and still inside.
// With 10 nodes, 2 bitmap bytes and 20-byte records, node 3 has its bit in byte 9 and its record
// at 51, so 51 bytes are enough. An unlisted node has no bit to look for.
bool NodeInFile(const NodePlacement& placement, std::int32_t length) {
  return !(placement.listed && placement.bitPosition > length) &&
         placement.recordPosition <= length;
}

NodeStatus DecodeNodeStatus(const NodePlacement& placement, std::uint8_t bitmapByte,
                            std::uint8_t statusLetter) {
  NodeStatus status;
  DecodeNodeStatusInto(placement, bitmapByte, statusLetter, status);
  return status;
}

void DecodeNodeStatusInto(const NodePlacement& placement, std::uint8_t bitmapByte,
                          std::uint8_t statusLetter, NodeStatus& status) {
  // With bitNumber 2, a byte of 0x04 gives 1 and 0x02 gives 0.
  status.active = placement.listed
                      ? static_cast<std::int16_t>((bitmapByte >> placement.bitNumber) & 1)
                      : std::int16_t{0};
  status.eventFlag = statusLetter == EventLetter;
  status.text.assign(StatusTextOf(statusLetter));
  status.text.resize(StatusTextWidth, ' ');
  status.bitmapByte = bitmapByte;
  status.statusLetter = statusLetter;
  status.known = true;
}

std::string FindNodeStatusFile(ProgramState& state, std::string_view nodeDir) {
  GuardedSteps steps(state);
  return FindNodeStatusFile(state, nodeDir, steps);
}

std::string FindNodeStatusFile(ProgramState& state, std::string_view nodeDir, StepRunner& steps) {
  return CheckNodeStatusFile(state, ReadStatusFileLine(state, nodeDir, steps), steps);
}

std::string ReadStatusFileLine(ProgramState& state, std::string_view nodeDir, StepRunner& steps) {
  FileOpening(state, OpenedFileId::BbsConfig,
              AppendToDirectory(TrimText(nodeDir), OpenedFileOf(OpenedFileId::BbsConfig).name))
      .OpenOrReport(steps, MissingBbsFile);
  return ReadBbsConfigLines(state, steps);
}

// Expects the channel open at the file's start and closes it before returning. The lines can only
// be reached in order, so those before the wanted one are read and dropped.
std::string ReadBbsConfigLines(ProgramState& state, StepRunner& steps) {
  auto& files = state.services.files;
  std::string line41;
  for (int line = 1; line <= BbsConfigLinesRead; ++line) {
    std::string text = steps([&] { return files.ReadTextLine(BbsConfigChannel); });
    if (line == StatusFileLine) line41 = std::move(text);
  }
  steps([&] { files.CloseFile(BbsConfigChannel); });
  return line41;
}

std::string CheckNodeStatusFile(ProgramState& state, std::string_view line41, StepRunner& steps) {
  // Only looked for here: the wait opens it when it is ready to read it.
  FileOpening status(state, OpenedFileId::NodeStatus, NodeStatusFileName(line41));
  status.EndIfMissing(steps, MissingBbsFile);
  return status.Name();
}

NodeWatch OpenNodeStatusFile(ProgramState& state, const std::string& name, std::int16_t node) {
  GuardedSteps steps(state);
  return OpenNodeStatusFile(state, name, node, steps);
}

NodeWatch OpenNodeStatusFile(ProgramState& state, const std::string& name, std::int16_t node,
                             StepRunner& steps) {
  auto& files = state.services.files;
  NodeWatch watch;
  watch.name = name;
  watch.node = node;
  OpenStatusChannel(state, watch, steps);
  // Tested after the open, so trouble with the file is met before a node number out of range.
  if (node < 1 || node > HighestWatchedNode) {
    steps.End({EndingId::NodeNotWatched, "node " + std::to_string(node) + " is above " +
                                             std::to_string(HighestWatchedNode) +
                                             ", the highest node a wait watches"},
              [&] {
                // The status channel is already open here, so it is closed along with the others
                // before the exit.
                files.CloseAllFiles();
                state.services.ExitProgram(EndingOf(EndingId::NodeNotWatched).exitCode);
              });
  }
  return watch;
}

const NodeStatus& ReadNodeStatus(ProgramState& state, NodeWatch& watch) {
  GuardedSteps steps(state);
  return ReadNodeStatus(state, watch, steps);
}

// Returns a reference to the watch's own status, which the next read overwrites; a caller that
// compares two reads must copy the first.
const NodeStatus& ReadNodeStatus(ProgramState& state, NodeWatch& watch, StepRunner& steps) {
  auto& files = state.services.files;
  // The look at the name gives the file's length too, while it still names the open file.
  std::optional<std::int32_t> named = steps([&] { return files.LengthWhileNamed(watch.Channel); });
  // No length means the name no longer leads to the open file. The old channel is closed and the
  // header read anew, since the new file may have another node count or record size.
  if (!named) {
    steps([&] { files.CloseFile(watch.Channel); });
    OpenStatusChannel(state, watch, steps);
  } else if (!watch.placed) {
    PlaceByHeader(state, watch, steps);
    named.reset();  // the header was read after that look
  }
  // What lies past the end of the file is not known; zeros there would read as "down".
  const std::int32_t length =
      named ? *named : steps([&] { return files.FileLength(watch.Channel); });
  // The length is tested even for a placed watch, because the file may have been cut short since
  // its header was read.
  if (!watch.placed || length < NodeStatusHeaderLength) return watch.status = UnknownStatus();
  const NodePlacement& placement = watch.placement;
  if (!NodeInFile(placement, length)) return watch.status = UnknownStatus();
  std::uint8_t bitmapByte = 0;
  if (placement.listed) {
    const std::string bitmap =
        steps([&] { return files.ReadRecord(watch.Channel, placement.bitPosition, 1); });
    bitmapByte = static_cast<std::uint8_t>(bitmap[0]);
  }
  // A node above the header's count is never active; its letter is read as for any node.
  steps([&] {
    files.ReadRecordInto(watch.Channel, placement.recordPosition, StatusRecordRead, watch.record);
  });
  DecodeNodeStatusInto(placement, bitmapByte, static_cast<std::uint8_t>(watch.record[0]),
                       watch.status);
  return watch.status;
}

}  // namespace vigilor
