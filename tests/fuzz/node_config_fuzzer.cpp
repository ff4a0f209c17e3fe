// Tolvane.cfg as the input, but for its last byte, which chooses what reads it: the
// configuration check, which looks for a record, or the preparation of a wait on a node (1-10),
// which reads the node's record and follows its node directory to pcboard.dat and the status
// file that names. One reader an input: a campaign tries them all, each at a fraction of the
// cost of all of them on every input. The preparation starts at Tolvane.cfg (Tolvane.opt is the
// options target's input), and the way from a node directory on is the same for every input
// that names it: it is followed once for each node directory and node.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "config/node_config_file.h"
#include "dos/dos_path.h"
#include "errors/error_handler.h"
#include "fuzz_support.h"
#include "layout/package_records.h"
#include "nodewait/node_status_file.h"
#include "nodewait/node_wait.h"
#include "util/text_helpers.h"

namespace {

using vigilor::fuzzing::FuzzTree;

// A node directory that is a host path names a directory outside the tree, where an error log
// of the run would land.
bool LeavesTheTree(std::string_view bytes, int node) {
  vigilor::NodeConfigRecord record;
  const std::size_t start = std::size_t{vigilor::NodeConfigRecordLength} * (node - 1);
  if (bytes.size() <= start) return false;
  record.Assign(bytes.substr(start, vigilor::NodeConfigRecordLength));
  const std::string dir = vigilor::TrimText(record.NodeDir());
  return vigilor::IsHostPath(dir) && !dir.starts_with(FuzzTree::Get().Root() + "/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vigilor::ProgramState;
  static std::unordered_set<std::string> followed;
  if (size == 0) return 0;
  const std::string_view bytes = vigilor::fuzzing::AsText(data, size - 1);
  const auto node = static_cast<std::int16_t>(data[size - 1] % (FuzzTree::Nodes + 1));
  if (node == 0) {
    vigilor::fuzzing::RunOnFile(
        vigilor::fuzzing::Prompts::Answered, "Tolvane.cfg", bytes,
        [](ProgramState& state) { vigilor::CheckNodeConfiguration(state); });
    return 0;
  }
  if (LeavesTheTree(bytes, node)) return 0;
  vigilor::fuzzing::RunOnFile(
      vigilor::fuzzing::Prompts::Answered, "Tolvane.cfg", bytes, [node](ProgramState& state) {
        const vigilor::UnitOperation operation(state, vigilor::ErrorUnit::Wait);
        vigilor::InstallErrorHandler(state, vigilor::ErrorUnit::Wait);
        vigilor::ReadNodeRecord(state, node, 0);
        const std::string nodeDir = state.nodeConfig.NodeDir();
        if (!vigilor::fuzzing::FirstTime(followed, nodeDir + '\0' + std::to_string(node))) return;
        const std::string statusName = vigilor::FindNodeStatusFile(state, nodeDir);
        vigilor::OpenNodeStatusFile(state, statusName, node);
      });
  return 0;
}
