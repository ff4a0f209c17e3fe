// The node configuration file Tolvane.cfg: one 87-byte record per node.
#pragma once

#include <cstdint>

namespace vigilor {

struct ProgramState;
class StepRunner;

// The number of configured nodes for a file length: length / 87, halves to even.
std::int32_t ConfiguredNodeCount(std::int32_t fileLength);
// The node-configuration half of the configuration check: exit code 10 without a record.
void CheckNodeConfiguration(ProgramState& state);
// Its reading, once the options are loaded: Tolvane.cfg opened (created empty when missing),
// its length, the report of a file without a record; every file closed. Returns the length.
std::int32_t CheckNodeRecords(ProgramState& state, StepRunner& steps);
// The "not configured" report on a cleared screen; ends the program with exit code 10.
[[noreturn]] void EndNotConfigured(ProgramState& state);
// The message window for a node configuration file without records; returns after the prompt.
void ConfigMissingWindow(ProgramState& state);
// The window itself, from the open text file, under the window's error handling.
void DrawConfigMissingWindow(ProgramState& state);

}  // namespace vigilor
