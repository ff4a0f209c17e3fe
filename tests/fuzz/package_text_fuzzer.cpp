// Tolvane.dat as the input: the configuration-missing window opens it and reads its line slots.
// The window starts at the open of the text file, in the package directory that the tree's
// TOLVANE names: the options loaded before it are the options_file target's input.
#include <cstddef>
#include <cstdint>

#include "config/node_config_file.h"
#include "config/package_text_file.h"
#include "errors/error_handler.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::fuzzing::RunOnFile(
      vigilor::fuzzing::Prompts::Answered, "Tolvane.dat", vigilor::fuzzing::AsText(data, size),
      [](vigilor::ProgramState& state) {
        const vigilor::UnitOperation operation(state, vigilor::ErrorUnit::Configuration);
        state.errors.LocationCode = vigilor::LocationCodes::ConfigMissingWindow;
        vigilor::InstallErrorHandler(state, vigilor::ErrorUnit::Configuration);
        state.PackageDir = "C:\\";
        vigilor::OpenTextFileInPackage(state);
        vigilor::DrawConfigMissingWindow(state);
      });
  return 0;
}
