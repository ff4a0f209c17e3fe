// Tolvane.dat as the input: the usage screen and the configuration-missing window read their
// line slots from it.
#include <cstddef>
#include <cstdint>

#include "config/node_config_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vigilor::fuzzing;
  const std::string_view bytes = AsText(data, size);
  RunOnFile("Tolvane.dat", bytes, {{}});
  FuzzProgram program(FuzzTree::Get().Environment());
  program.Run([&] { vigilor::ConfigMissingWindow(program.state); });
  FuzzTree::Get().ExpectUnchanged("Tolvane.dat", bytes);
  return 0;
}
