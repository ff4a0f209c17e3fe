// Tolvane.dat as the input: the configuration-missing window opens it and reads its line slots.
#include <cstddef>
#include <cstdint>

#include "config/node_config_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile(
      vigilor::fuzzing::Prompts::Answered, "Tolvane.dat", vigilor::fuzzing::AsText(data, size),
      [](vigilor::ProgramState& state) { vigilor::ConfigMissingWindow(state); });
  return 0;
}
