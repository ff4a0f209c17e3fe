// Tolvane.opt as the input: the usage screen and a wait load it, check it and sound its tone.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile("Tolvane.opt", vigilor::fuzzing::AsText(data, size),
                              {{}, {"WAITDOWN:1:0"}});
  return 0;
}
