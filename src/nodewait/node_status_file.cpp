#include "nodewait/node_status_file.h"

#include <array>
#include <utility>

#include "config/startup_report.h"
#include "errors/error_handler.h"
#include "platform/conversions.h"
#include "platform/dos_path.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

// PCBOARD.DAT is read to this line; the status file's name is on line 41.
constexpr int BbsConfigLinesRead = 100;
constexpr int StatusFileLine = 41;

struct StatusLetter {
  std::uint8_t letter;
  std::string_view text;
};

// Compared byte for byte: a lower-case letter is unknown.
constexpr std::array<StatusLetter, 20> StatusLetters{{
    {0, "Node is not up"},
    {' ', "Node is up, No Caller"},
    {'A', "Available for Chat"},
    {'B', "Remote Drop to DOS"},
    {'C', "Chatting with sysop"},
    {'D', "Out to DOS - in a door"},
    {'E', "Entering a Message"},
    {'F', "Viewing a File"},
    {'G', "Group Chat"},
    {'L', "Logoff Pending"},
    {'M', "Received broadcast mesage"},
    {'N', "Running Event"},
    {'O', "Logging Into System"},
    {'P', "Paging the Sysop"},
    {'R', "Recycle BBS"},
    {'S', "Answering a script questionaire"},
    {'T', "Transfering a File"},
    {'U', "Unavailable for Chat"},
    {'W', "Drop to DOS / caller to logoff"},
    {'X', "Drop to DOS (now)"},
}};
constexpr std::uint8_t EventLetter = 'N';
constexpr std::string_view UnknownStatusText = "Unknown????";

std::string_view StatusTextOf(std::uint8_t letter) {
  for (const auto& entry : StatusLetters) {
    if (entry.letter == letter) return entry.text;
  }
  return UnknownStatusText;
}

NodeStatus UnknownStatus() {
  NodeStatus status;
  status.known = false;
  status.text = UnknownStatusText;
  status.text.resize(StatusTextWidth, ' ');
  return status;
}

// Reads the header and places the node by it, once the file holds a whole header.
void PlaceByHeader(ProgramState& state, NodeWatch& watch) {
  auto& files = state.services.files;
  const std::int32_t length = GuardedStep(state, [&] { return files.FileLength(watch.channel); });
  if (length < NodeStatusHeaderLength) return;
  const std::string header = GuardedStep(
      state, [&] { return files.ReadRecord(watch.channel, 1, NodeStatusHeaderLength); });
  const NodeStatusHeader layout = DecodeNodeStatusHeader(header);
  watch.placement = PlaceNode(layout.nodeCount, layout.recordSize, watch.node);
  watch.placed = true;
}

// Opens the status file (deny-none and read-only: the running nodes keep full access, and
// nothing is ever written) and places the node by its header.
void OpenStatusChannel(ProgramState& state, NodeWatch& watch) {
  watch.placed = false;
  GuardedStep(state, [&] {
    state.services.files.OpenFile(watch.name, watch.channel, 0, FileModes::BinaryReadShared,
                                  MissingFile::Refuse);
  });
  PlaceByHeader(state, watch);
}

}  // namespace

std::string NodeStatusFileName(std::string_view line41) {
  const std::string trimmed = TrimText(line41);
  const auto start = trimmed.find_first_not_of('.');
  std::string name;
  if (start != std::string::npos) {
    name = trimmed.substr(start, trimmed.find('.', start) - start);
  }
  return name + ".XXX";
}

NodeStatus DecodeNodeStatus(const NodePlacement& placement, std::uint8_t bitmapByte,
                            std::uint8_t statusLetter) {
  NodeStatus status;
  if (placement.listed)
    status.active = static_cast<std::int16_t>((bitmapByte >> placement.bitNumber) & 1);
  status.eventFlag = statusLetter == EventLetter;
  status.text = StatusTextOf(statusLetter);
  status.text.resize(StatusTextWidth, ' ');
  return status;
}

std::string FindNodeStatusFile(ProgramState& state, std::string_view nodeDir) {
  auto& files = state.services.files;
  const std::string configName = AppendToDirectory(TrimText(nodeDir), "pcboard.dat");
  if (!FileExists(configName, state.services.environment)) {
    ReportMissingFile(state, ShownName(configName));
  }
  state.errors.FileCode = FileCodes::BbsConfig;
  state.errors.ReportedFile = configName;
  GuardedStep(state, [&] {
    files.OpenFile(configName, BbsConfigChannel, 0, FileModes::InputCompatibility);
  });
  std::string line41;
  for (int line = 1; line <= BbsConfigLinesRead; ++line) {
    std::string text = GuardedStep(state, [&] { return files.ReadTextLine(BbsConfigChannel); });
    if (line == StatusFileLine) line41 = std::move(text);
  }
  GuardedStep(state, [&] { files.CloseFile(BbsConfigChannel); });

  std::string statusName = NodeStatusFileName(line41);
  if (!FileExists(statusName, state.services.environment)) {
    ReportMissingFile(state, ShownName(statusName));
  }
  return statusName;
}

NodeWatch OpenNodeStatusFile(ProgramState& state, const std::string& name, std::int16_t node) {
  auto& files = state.services.files;
  state.errors.FileCode = FileCodes::NodeStatus;
  state.errors.ReportedFile = name;
  NodeWatch watch;
  watch.name = name;
  watch.node = node;
  OpenStatusChannel(state, watch);
  if (node < 1 || node > HighestWatchedNode) {
    files.CloseAllFiles();
    state.services.ExitProgram(5);
  }
  return watch;
}

NodeStatus ReadNodeStatus(ProgramState& state, NodeWatch& watch) {
  auto& files = state.services.files;
  if (!GuardedStep(state, [&] { return files.StillNamesOpenFile(watch.channel); })) {
    GuardedStep(state, [&] { files.CloseFile(watch.channel); });
    OpenStatusChannel(state, watch);
  } else if (!watch.placed) {
    PlaceByHeader(state, watch);
  }
  // What lies past the end of the file is not known; zeros there would read as "down".
  const std::int32_t length = GuardedStep(state, [&] { return files.FileLength(watch.channel); });
  if (!watch.placed || length < NodeStatusHeaderLength) return UnknownStatus();
  const NodePlacement& placement = watch.placement;
  if ((placement.listed && placement.bitPosition > length) || placement.recordPosition > length) {
    return UnknownStatus();
  }
  std::uint8_t bitmapByte = 0;
  if (placement.listed) {
    const std::string bitmap = GuardedStep(
        state, [&] { return files.ReadRecord(watch.channel, placement.bitPosition, 1); });
    bitmapByte = static_cast<std::uint8_t>(bitmap[0]);
  }
  // A node above the header's count is never active; its letter is read as for any node.
  const std::string record = GuardedStep(state, [&] {
    return files.ReadRecord(watch.channel, placement.recordPosition, StatusRecordRead);
  });
  return DecodeNodeStatus(placement, bitmapByte, static_cast<std::uint8_t>(record[0]));
}

void ReportMissingFile(ProgramState& state, std::string_view shownName) {
  EndWithFileReport(state, "  " + std::string(shownName) + " not found!");
}

}  // namespace vigilor
