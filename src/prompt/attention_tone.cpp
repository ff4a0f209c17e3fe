/*
 * Plays one short tone through the sound service inside GuardedStep, unless sound is off or the
 * frequency counts as silent.
 */
#include "prompt/attention_tone.h"

#include <cstdint>

#include "errors/error_handler.h"
#include "state/program_state.h"

namespace vigilor {

namespace {

constexpr int DefaultToneFrequency = 1000;
constexpr double AttentionToneTicks = 0.5;
constexpr int SilentFrequency = 7000;

}  // namespace

void AttentionTone(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Wait);
  // Set ahead of the silent returns, so it changes even when no tone plays.
  state.errors.LocationCode = LocationCodes::AttentionTone;
  if (!state.SoundEnabled) return;
  const int frequency = state.options.ToneFrequency();
  if (frequency >= SilentFrequency) return;
  // A setting of 0 plays at 1000, and 6999 plays as it is.
  const int played = frequency > 0 ? frequency : DefaultToneFrequency;
  GuardedStep(state, [&] { state.services.sound.PlayTone(played, AttentionToneTicks); });
}

}  // namespace vigilor
