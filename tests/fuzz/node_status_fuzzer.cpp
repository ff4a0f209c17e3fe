// The node-status file as the input: its header places the nodes, and waits on nodes 1, 7 and
// 10 read the bitmap byte and record of their node at every step. The waits start at the
// status file: what leads there (Tolvane.cfg, PCBOARD.DAT) is the other targets' input.
#include <cstddef>
#include <cstdint>

#include "errors/error_handler.h"
#include "fuzz_support.h"
#include "nodewait/node_status_file.h"
#include "nodewait/node_wait.h"
#include "nodewait/waiting_screen.h"

namespace {

auto WaitOn(std::int16_t node, float limit, vigilor::WaitDirection direction) {
  return [=](vigilor::ProgramState& state) {
    const vigilor::UnitOperation operation(state, vigilor::ErrorUnit::Wait);
    vigilor::InstallErrorHandler(state, vigilor::ErrorUnit::Wait);
    state.NodeNumber = node;
    vigilor::NodeWatch watch = vigilor::OpenNodeStatusFile(state, "C:\\PCB\\USERNET.XXX", node);
    vigilor::ShowWaitingScreen(state, direction);
    vigilor::WatchNode(state, watch, limit, direction);
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vigilor::WaitDirection;
  vigilor::fuzzing::RunOnFile(vigilor::fuzzing::FuzzTree::StatusFile,
                              vigilor::fuzzing::AsText(data, size),
                              WaitOn(1, 2, WaitDirection::Down), WaitOn(7, 2, WaitDirection::Up),
                              WaitOn(10, 0, WaitDirection::Down));
  return 0;
}
