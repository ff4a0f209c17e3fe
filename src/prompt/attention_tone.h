// The attention beep sounded before prompts and reports, as the package options set it.
#pragma once

namespace vigilor {

struct ProgramState;

// Half a clock tick at the options' tone frequency (1000 Hz when it is 0 or less), silent when
// sound is off or the frequency is 7000 Hz or more.
void AttentionTone(ProgramState& state);

}  // namespace vigilor
