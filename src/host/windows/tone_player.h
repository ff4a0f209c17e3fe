// Beep on a worker thread: Beep blocks for the tone's length, and the program must run on
// while the tone sounds. Tones play in the order given.
#pragma once

#include <memory>
#include <thread>

namespace vigilor::windows {

class TonePlayer {
 public:
  TonePlayer();
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  void Start(int frequency, double seconds);
  // Lets the sounding tone end, waiting at most the given time; tones not begun are dropped.
  void Finish(double longestWaitSeconds);

 private:
  // Shared with the worker, which may outlive the player while a last tone sounds.
  struct Queue;
  std::shared_ptr<Queue> queue_;
  std::thread worker_;
};

}  // namespace vigilor::windows
