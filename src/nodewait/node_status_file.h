// The BBS's node-status file as Vigilor reads it: found through the node's PCBOARD.DAT (line
// 41), opened once, read afresh at every step, never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/opened_files.h"
#include "layout/node_status_layout.h"

namespace vigilor {

struct ProgramState;
class StepRunner;

// Nodes that can be watched.
inline constexpr int HighestWatchedNode = 10;
// Width of the status text field.
inline constexpr int StatusTextWidth = 40;
// Bytes read at a node's record; only the first, the status letter, is used.
inline constexpr int StatusRecordRead = 189;
// PCBOARD.DAT is read to this line; the status file's name is on line 41.
inline constexpr int BbsConfigLinesRead = 100;
inline constexpr int StatusFileLine = 41;

// One status read.
struct NodeStatus {
  std::int16_t active = 0;      // the node's bit in the node-active bitmap
  bool eventFlag = false;       // status letter N: the node runs an event
  std::string text;             // status text, blank-padded to 40 characters
  std::uint8_t bitmapByte = 0;  // as read: the node's byte of the node-active bitmap
  std::uint8_t statusLetter = 0;
  // False when the file is too short to hold the node's bitmap byte or status letter: the node
  // is then neither down nor up.
  bool known = true;
};

// What a wait holds about the open status file between reads. The name is kept because the
// BBS may rename a new file over the open one: the name is then opened afresh.
struct NodeWatch {
  static constexpr int Channel = OpenedFileOf(OpenedFileId::NodeStatus).channel;
  std::string name;
  std::int16_t node = 0;
  bool placed = false;  // false while the file is too short to hold its header
  NodeStatusHeader header;
  NodePlacement placement;
  // The last read, and the room of its record: kept, so that a steady read allocates nothing.
  NodeStatus status;
  std::string record;
};

// The status of a node from its bitmap byte and its status letter.
NodeStatus DecodeNodeStatus(const NodePlacement& placement, std::uint8_t bitmapByte,
                            std::uint8_t statusLetter);
// The same into status, whose text keeps its room.
void DecodeNodeStatusInto(const NodePlacement& placement, std::uint8_t bitmapByte,
                          std::uint8_t statusLetter, NodeStatus& status);

// True when the node counts as down: not active, or running an event. A status that could not
// be read is neither down nor up.
inline bool NodeCountsAsDown(const NodeStatus& status) {
  return status.active == 0 || status.eventFlag;
}
// True when a file of this length holds the node's bitmap byte and its status letter.
bool NodeInFile(const NodePlacement& placement, std::int32_t length);

// The status file's name from line 41: trimmed, leading periods skipped, cut at the next
// period, ".XXX" appended.
std::string NodeStatusFileName(std::string_view line41);
// Reads the node's PCBOARD.DAT to line 100 and returns the status file's name from line 41;
// ends the program through the missing-file report when either file is absent.
std::string FindNodeStatusFile(ProgramState& state, std::string_view nodeDir);
std::string FindNodeStatusFile(ProgramState& state, std::string_view nodeDir, StepRunner& steps);
// Its two halves: PCBOARD.DAT in the node's directory looked for, opened and read to line 100,
// then closed, which returns line 41; and the look for the status file that line 41 names,
// which returns the name.
std::string ReadStatusFileLine(ProgramState& state, std::string_view nodeDir, StepRunner& steps);
std::string CheckNodeStatusFile(ProgramState& state, std::string_view line41, StepRunner& steps);
// The read to line 100 alone, of a PCBOARD.DAT already open.
std::string ReadBbsConfigLines(ProgramState& state, StepRunner& steps);
// Opens the status file for the wait and places the node; a node outside 1-10 ends the program
// silently with exit code 5.
NodeWatch OpenNodeStatusFile(ProgramState& state, const std::string& name, std::int16_t node);
NodeWatch OpenNodeStatusFile(ProgramState& state, const std::string& name, std::int16_t node,
                             StepRunner& steps);
// Reads the node's bitmap byte and record afresh. A file renamed over the open one is opened
// and placed afresh; a removed one is error 53. The status is the watch's, until the next read.
const NodeStatus& ReadNodeStatus(ProgramState& state, NodeWatch& watch);
const NodeStatus& ReadNodeStatus(ProgramState& state, NodeWatch& watch, StepRunner& steps);

}  // namespace vigilor
