// The speaker: tones that play one after the other while the program runs on.
#pragma once

#include "dos/clock.h"
#include "host/host.h"

namespace vigilor {

class Sound {
 public:
  Sound(Host& host, Clock& clock) : host_(host), clock_(clock) {}

  // Frequency 37-32767 Hz, duration in ticks (fractions allowed). Waits for an earlier tone to
  // finish, starts this one and returns at once. Error 5 below 37 Hz or for a negative duration.
  void PlayTone(int frequency, double ticks);

 private:
  Host& host_;
  Clock& clock_;
  double toneEndsAt_ = 0;
  bool toneStarted_ = false;
};

}  // namespace vigilor
