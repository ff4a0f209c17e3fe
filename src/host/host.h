// What the run-time services need from the machine they run on: a monotonic clock, local time,
// input bytes, a tone device and the display. ConsoleHost serves the real terminal or console;
// tests use a fake host whose clock advances instantly.
#pragma once

#include <cstddef>
#include <string>

#include "terminal/screen_buffer.h"

namespace vigilor {

struct LocalTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Seconds on a monotonic clock with an arbitrary origin.
  virtual double MonotonicSeconds() = 0;
  virtual LocalTime LocalNow() = 0;

  // Type-ahead survives as in a PC's keyboard buffer: only ReadAvailableInput takes bytes from
  // the input; the waits below never read it, so keys typed during them stay for whatever
  // reads the input next (this program or, after it ends, the shell).
  //
  // Shows the screen as it is now (only what changed), then sleeps until the monotonic clock
  // reaches untilSeconds. Input is not looked at. Never spins.
  virtual void SleepUntil(double untilSeconds) = 0;
  // Shows the screen as it is now, then sleeps until the monotonic clock reaches untilSeconds
  // or input bytes are ready, whichever comes first. Returns true when input is ready; nothing
  // is read. Never spins.
  virtual bool WaitForInput(double untilSeconds) = 0;
  // The number of input bytes that are ready to be read, without reading them; 0 when there
  // is no keyboard.
  virtual std::size_t InputBytesWaiting() = 0;
  // The input bytes that can be read now, without waiting; empty when there are none or when
  // there is no keyboard.
  virtual std::string ReadAvailableInput() = 0;
  // True when keys (and a terminal mouse) can arrive at all.
  virtual bool HasKeyboard() const = 0;
  // Switches the mouse's reports off (and on again) where they arrive as input bytes, as a
  // terminal's do: while nothing reads the mouse, a click must not look like a key. A host
  // whose mouse never arrives as input bytes has nothing to do.
  virtual void SetMouseReports(bool /*on*/) {}

  // Starts a tone on the best sound device present and returns at once; the device stops it
  // after the given time.
  virtual void StartTone(int frequency, double seconds) = 0;

  // Shows the screen as it is now.
  virtual void ShowScreen() = 0;
};

}  // namespace vigilor
