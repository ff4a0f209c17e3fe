// Tolvane.opt as the input: loaded, its tone sounded as its settings say, then the
// configuration check that tests its version.
#include <cstddef>
#include <cstdint>

#include "config/options_file.h"
#include "fuzz_support.h"
#include "prompt/attention_tone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile(vigilor::fuzzing::Prompts::Answered, "Tolvane.opt",
                              vigilor::fuzzing::AsText(data, size),
                              [](vigilor::ProgramState& state) {
                                vigilor::LoadOptions(state);
                                vigilor::AttentionTone(state);
                                vigilor::CheckConfiguration(state);
                              });
  return 0;
}
