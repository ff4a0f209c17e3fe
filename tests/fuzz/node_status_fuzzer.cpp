// The node-status file as the input: its header places the nodes, and waits on nodes 1, 7 and
// 10 read the bitmap byte and record of their node at every step.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile(vigilor::fuzzing::FuzzTree::StatusFile,
                              vigilor::fuzzing::AsText(data, size),
                              {{"WAITDOWN:1:2"}, {"WAITUP:7:2"}, {"WAITDOWN:10:0"}});
  return 0;
}
