// The node configuration file Tolvane.cfg: one 87-byte record per node.
#pragma once

#include <cstdint>

namespace vigilor {

struct ProgramState;

// The number of configured nodes for a file length: length / 87, halves to even.
std::int32_t ConfiguredNodeCount(std::int32_t fileLength);
// The node-configuration half of the configuration check: exit code 10 without a record.
void CheckNodeConfiguration(ProgramState& state);
// The "not configured" report on a cleared screen; ends the program with exit code 10.
[[noreturn]] void EndNotConfigured(ProgramState& state);
// The message window for a node configuration file without records; returns after the prompt.
void ConfigMissingWindow(ProgramState& state);
// The window itself, from the open text file, under the window's error handling.
void DrawConfigMissingWindow(ProgramState& state);

}  // namespace vigilor
