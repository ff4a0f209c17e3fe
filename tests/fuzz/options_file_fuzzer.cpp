// Tolvane.opt as the input: loaded, its tone sounded as its settings say, then the half of the
// configuration check that tests its length and version. The check's first half reads
// Tolvane.cfg, the node_config target's input.
#include <cstddef>
#include <cstdint>

#include "config/options_file.h"
#include "errors/error_handler.h"
#include "fuzz_support.h"
#include "prompt/attention_tone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile(
      vigilor::fuzzing::Prompts::Answered, "Tolvane.opt", vigilor::fuzzing::AsText(data, size),
      [](vigilor::ProgramState& state) {
        vigilor::LoadOptions(state);
        vigilor::AttentionTone(state);
        const vigilor::UnitOperation operation(state, vigilor::ErrorUnit::Configuration);
        state.errors.LocationCode = vigilor::LocationCodes::CheckConfiguration;
        vigilor::InstallErrorHandler(state, vigilor::ErrorUnit::Configuration);
        vigilor::CheckOptionsRecord(state);
      });
  return 0;
}
