// Node 1's pcboard.dat as the input: a wait's preparation reads it to line 100 and takes the
// status file's name from line 41, looks for that file, opens it, and one display step reads
// it. The target starts at the open of pcboard.dat: what leads there (Tolvane.opt and
// Tolvane.cfg) is the other targets' input, and the test that the file is there comes out the
// same for every input. What follows the name is the same for every input that gives it: the
// status file is looked for, opened and read once for each name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "fuzz_support.h"
#include "nodewait/node_status_file.h"
#include "nodewait/node_wait.h"
#include "nodewait/waiting_screen.h"
#include "util/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vigilor::fuzzing::FuzzTree;
  static std::unordered_set<std::string> opened;
  // Spelled as a wait builds it from the node directory.
  static const std::string bbsConfig = vigilor::AppendToDirectory(
      FuzzTree::DosNodeDir(1), vigilor::OpenedFileOf(vigilor::OpenedFileId::BbsConfig).name);
  vigilor::fuzzing::RunOnFile(
      vigilor::fuzzing::Prompts::Waited, FuzzTree::BbsConfig(1),
      vigilor::fuzzing::AsText(data, size), [](vigilor::ProgramState& state) {
        const vigilor::UnitOperation operation(state, vigilor::ErrorUnit::Wait);
        vigilor::InstallErrorHandler(state, vigilor::ErrorUnit::Wait);
        state.NodeNumber = 1;
        vigilor::fuzzing::HoldNodeRecord(state, 1);
        vigilor::GuardedSteps steps(state);
        vigilor::FileOpening(state, vigilor::OpenedFileId::BbsConfig, bbsConfig).Open();
        const std::string line41 = vigilor::ReadBbsConfigLines(state, steps);
        if (!vigilor::fuzzing::FirstTime(opened, vigilor::NodeStatusFileName(line41))) return;
        const std::string name = vigilor::CheckNodeStatusFile(state, line41, steps);
        vigilor::NodeWatch watch = vigilor::OpenNodeStatusFile(state, name, 1);
        const vigilor::WaitMode& mode = vigilor::WaitModeOf(vigilor::WaitDirection::Down);
        vigilor::ShowWaitingScreen(state, mode);
        vigilor::WatchNode(state, watch, 0, mode);
      });
  return 0;
}
