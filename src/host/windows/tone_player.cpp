/*
 * Plays queued tones one after another on a worker thread. Start adds a tone and wakes the worker;
 * Finish drops what is queued, waits a limited time for the sounding tone and then closes the
 * queue for good. The mutex guards the queue and both flags, and the one condition variable serves
 * both directions: new work or closing for the worker, silence for Finish.
 */
#include "host/windows/tone_player.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace vigilor::windows {

struct TonePlayer::Queue {
  struct Tone {
    int frequency;
    DWORD milliseconds;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Tone> tones;
  bool playing = false;
  bool closing = false;
};

TonePlayer::TonePlayer() : queue_(std::make_shared<Queue>()) {
  worker_ = std::thread([queue = queue_] {
    std::unique_lock lock(queue->mutex);
    for (;;) {
      queue->changed.wait(lock, [&] { return queue->closing || !queue->tones.empty(); });
      if (queue->closing) return;
      const Queue::Tone tone = queue->tones.front();
      queue->tones.pop_front();
      queue->playing = true;
      // Released while Beep blocks, so that Start and Finish can take the mutex during a tone.
      lock.unlock();
      // Without a speaker (a remote session, Wine) Beep fails and the tone is silent.
      Beep(static_cast<DWORD>(tone.frequency), tone.milliseconds);
      lock.lock();
      queue->playing = false;
      queue->changed.notify_all();
    }
  });
}

TonePlayer::~TonePlayer() {
  Finish(0);
}

void TonePlayer::Start(int frequency, double seconds) {
  // Rounded up to whole milliseconds, so 0.0505 seconds plays for 51, and capped below the largest
  // DWORD to keep the cast in range.
  const double milliseconds = std::min(std::ceil(seconds * 1000.0), 4.0e9);
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->closing) return;
    queue_->tones.push_back({frequency, static_cast<DWORD>(milliseconds)});
  }
  queue_->changed.notify_all();
}

void TonePlayer::Finish(double longestWaitSeconds) {
  // After a join or detach the thread is no longer joinable, so the destructor's call does nothing
  // after an earlier Finish.
  if (!worker_.joinable()) return;
  bool sounding = false;
  {
    std::unique_lock lock(queue_->mutex);
    queue_->tones.clear();
    queue_->changed.wait_for(lock, std::chrono::duration<double>(longestWaitSeconds),
                             [&] { return !queue_->playing; });
    queue_->closing = true;
    sounding = queue_->playing;
  }
  queue_->changed.notify_all();
  // A tone still sounding is left to the worker; the end of the process ends it.
  if (sounding) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

}  // namespace vigilor::windows
