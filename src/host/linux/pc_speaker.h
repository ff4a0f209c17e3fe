// The PC speaker as the kernel exposes it: an input device that takes tone events. A tone is
// started at once and stopped by a small timer thread when its time is up, on a clock that a
// test may replace.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host/posix/posix_member.h"

namespace vigilor::linux_host {

// The time the speaker's deadlines are kept in, and how its threads wait for them.
class SpeakerClock {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  virtual ~SpeakerClock() = default;
  virtual Deadline Now() = 0;
  // Waits on `changed`, whose mutex `lock` holds, until it is notified or the deadline (if any)
  // has come; may return sooner, so the caller looks again.
  virtual void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                    std::optional<Deadline> until) = 0;

  // The monotonic clock, for the program.
  static SpeakerClock& Steady();
};

class PcSpeaker : public posix::Speaker {
 public:
  // The speaker, when the host has one that this user may write to.
  static std::unique_ptr<PcSpeaker> Open();
  explicit PcSpeaker(int fd, SpeakerClock& clock = SpeakerClock::Steady());
  ~PcSpeaker() override;
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;

  void Start(int frequency, double seconds) override;
  void Finish(double longestWaitSeconds) override;

 private:
  using Deadline = SpeakerClock::Deadline;

  void SendTone(int frequency);
  void StopAtDeadlines();

  int fd_;
  SpeakerClock& clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Deadline> toneEnds_;
  bool closing_ = false;
  std::thread timer_;
};

}  // namespace vigilor::linux_host
