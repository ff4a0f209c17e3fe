// Tolvane.cfg as the input: the configuration check looks for a record, and the preparations
// of waits on nodes 1 and 2 read their records and follow the node directory to PCBOARD.DAT
// and the status file it names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/node_config_file.h"
#include "dos/dos_path.h"
#include "fuzz_support.h"
#include "layout/package_records.h"
#include "nodewait/node_wait.h"
#include "util/text_helpers.h"

namespace {

// A node directory that is a host path names a directory outside the tree, where an error log
// of the run would land.
bool LeavesTheTree(std::string_view bytes, int node) {
  vigilor::NodeConfigRecord record;
  const std::size_t start = std::size_t{vigilor::NodeConfigRecordLength} * (node - 1);
  if (bytes.size() <= start) return false;
  record.Assign(bytes.substr(start, vigilor::NodeConfigRecordLength));
  const std::string dir = vigilor::TrimText(record.NodeDir());
  return vigilor::IsHostPath(dir) &&
         !dir.starts_with(vigilor::fuzzing::FuzzTree::Get().Root() + "/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vigilor::ProgramState;
  const std::string_view bytes = vigilor::fuzzing::AsText(data, size);
  if (LeavesTheTree(bytes, 1) || LeavesTheTree(bytes, 2)) return 0;
  vigilor::fuzzing::RunOnFile(
      "Tolvane.cfg", bytes, [](ProgramState& state) { vigilor::CheckNodeConfiguration(state); },
      [](ProgramState& state) { vigilor::PrepareNodeWait(state, 1, 0); },
      [](ProgramState& state) { vigilor::PrepareNodeWait(state, 2, 0); });
  return 0;
}
