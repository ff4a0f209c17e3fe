// The node-status file as the input, but for its last byte, which chooses the wait: its node
// (1-10), its direction and its limit (0 or 2 seconds). The header places the nodes, and the
// wait reads the bitmap byte and record of its node at every step. The wait starts at the
// status file: what leads there (Tolvane.cfg, pcboard.dat) is the other targets' input. One
// wait an input, not one of each kind: a campaign tries them all, each at a third of the cost.
#include <cstddef>
#include <cstdint>

#include "errors/error_handler.h"
#include "fuzz_support.h"
#include "nodewait/node_status_file.h"
#include "nodewait/node_wait.h"
#include "nodewait/waiting_screen.h"

namespace {

constexpr int Nodes = vigilor::fuzzing::FuzzTree::Nodes;

auto WaitOn(std::uint8_t choice) {
  const auto node = static_cast<std::int16_t>(1 + choice % Nodes);
  const auto direction =
      (choice / Nodes) % 2 == 0 ? vigilor::WaitDirection::Down : vigilor::WaitDirection::Up;
  const float limit = (choice / (2 * Nodes)) % 2 == 0 ? 2 : 0;
  return [=](vigilor::ProgramState& state) {
    const vigilor::UnitOperation operation(state, vigilor::ErrorUnit::Wait);
    vigilor::InstallErrorHandler(state, vigilor::ErrorUnit::Wait);
    state.NodeNumber = node;
    vigilor::fuzzing::HoldNodeRecord(state, node);
    vigilor::NodeWatch watch = vigilor::OpenNodeStatusFile(state, "C:\\PCB\\USERNET.XXX", node);
    const vigilor::WaitMode& mode = vigilor::WaitModeOf(direction);
    vigilor::ShowWaitingScreen(state, mode);
    vigilor::WatchNode(state, watch, limit, mode);
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  vigilor::fuzzing::RunOnFile(vigilor::fuzzing::Prompts::Waited,
                              vigilor::fuzzing::FuzzTree::StatusFile,
                              vigilor::fuzzing::AsText(data, size - 1), WaitOn(data[size - 1]));
  return 0;
}
