// The PC speaker as the kernel exposes it: an input device that takes tone events. A tone is
// started at once and stopped by a small timer thread when its time is up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host/posix/posix_member.h"

namespace vigilor::posix {

class PcSpeaker : public Speaker {
 public:
  // The speaker, when the host has one that this user may write to.
  static std::unique_ptr<PcSpeaker> Open();
  explicit PcSpeaker(int fd);
  ~PcSpeaker() override;
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;

  void Start(int frequency, double seconds) override;
  void Finish(double longestWaitSeconds) override;

 private:
  using Deadline = std::chrono::steady_clock::time_point;

  void SendTone(int frequency);
  void StopAtDeadlines();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Deadline> toneEnds_;
  bool closing_ = false;
  std::thread timer_;
};

}  // namespace vigilor::posix
