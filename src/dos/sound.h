// The speaker: tones that play one after the other while the program runs on.
#pragma once

#include <vector>

#include "dos/clock.h"
#include "host/host.h"

namespace vigilor {

struct TonePlayed {
  int frequency = 0;
  double ticks = 0;         // duration in clock ticks
  double startSeconds = 0;  // monotonic time at which it started
};

class Sound {
 public:
  Sound(Host& host, Clock& clock) : host_(host), clock_(clock) {}

  // Frequency 37-32767 Hz, duration in ticks (fractions allowed). Waits for an earlier tone to
  // finish, starts this one and returns at once. Error 5 below 37 Hz or for a negative duration.
  void PlayTone(int frequency, double ticks);
  // Every tone started, in order: what tests check.
  const std::vector<TonePlayed>& TonesPlayed() const { return tones_; }

 private:
  Host& host_;
  Clock& clock_;
  double toneEndsAt_ = 0;
  bool toneStarted_ = false;
  std::vector<TonePlayed> tones_;
};

}  // namespace vigilor
