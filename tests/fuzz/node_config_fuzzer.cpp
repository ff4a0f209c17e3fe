// Tolvane.cfg as the input: the configuration check counts its records, and waits on nodes 1
// and 2 read their records and follow the node directory to PCBOARD.DAT.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile("Tolvane.cfg", vigilor::fuzzing::AsText(data, size),
                              {{"WAITDOWN:1:0"}, {"WAITUP:2:0"}});
  return 0;
}
