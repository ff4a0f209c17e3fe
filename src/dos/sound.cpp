#include "dos/sound.h"

#include "dos/run_time_error.h"

namespace vigilor {

namespace {
constexpr int LowestFrequency = 37;
constexpr int HighestFrequency = 32767;
}  // namespace

void Sound::PlayTone(int frequency, double ticks) {
  // Written so that a NaN duration fails too.
  if (frequency < LowestFrequency || frequency > HighestFrequency || !(ticks >= 0)) {
    throw RunTimeError(ErrorNumbers::IllegalFunctionCall);
  }
  if (toneStarted_) clock_.SleepUntil(toneEndsAt_);
  const double now = host_.MonotonicSeconds();
  const double seconds = ticks * TickSeconds;
  // A tone of no length never reaches the device.
  if (ticks > 0) host_.StartTone(frequency, seconds);
  toneEndsAt_ = now + seconds;
  toneStarted_ = true;
}

}  // namespace vigilor
