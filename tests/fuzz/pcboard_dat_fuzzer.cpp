// Node 1's PCBOARD.DAT as the input: a wait's preparation reads it to line 100 and takes the
// status file's name from line 41, and one display step reads the file that names.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "nodewait/node_wait.h"
#include "nodewait/waiting_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile("PCB/NODE1/PCBOARD.DAT", vigilor::fuzzing::AsText(data, size),
                              [](vigilor::ProgramState& state) {
                                state.NodeNumber = 1;
                                vigilor::NodeWatch watch = vigilor::PrepareNodeWait(state, 1, 0);
                                vigilor::ShowWaitingScreen(state, vigilor::WaitDirection::Down);
                                vigilor::WatchNode(state, watch, 0, vigilor::WaitDirection::Down);
                              });
  return 0;
}
