// Node 1's PCBOARD.DAT as the input: a wait reads it to line 100 and takes the status file's
// name from line 41. The status file must be left as it was.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vigilor::fuzzing;
  const FuzzTree& tree = FuzzTree::Get();
  static const std::string status = tree.Read(FuzzTree::StatusFile);
  RunOnFile("pcb/node1/pcboard.dat", AsText(data, size), {{"WAITDOWN:1:0"}});
  tree.ExpectUnchanged(FuzzTree::StatusFile, status);
  return 0;
}
