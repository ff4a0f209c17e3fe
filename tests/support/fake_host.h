// A host whose clock advances only when the program waits, with input bytes and actions
// scripted at given times: waits, prompts and pauses run instantly and exactly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace vigilor::testing {

class FakeHost : public Host {
 public:
  struct ToneStart {
    int frequency;
    double seconds;
    double at;
  };

  explicit FakeHost(double startSeconds = 1000.0) : now_(startSeconds) {}

  // Bytes that become readable at the given time.
  void ScheduleInput(double atSeconds, std::string bytes) {
    events_.emplace(atSeconds, Event{std::move(bytes), nullptr});
  }
  // An action (changing a file, say) that runs when the clock passes the given time.
  void ScheduleAction(double atSeconds, std::function<void()> action) {
    events_.emplace(atSeconds, Event{{}, std::move(action)});
  }
  void SetKeyboard(bool present) { keyboard_ = present; }
  void SetLocalTime(const LocalTime& time) { localTime_ = time; }
  void Advance(double seconds) { RunUntil(now_ + seconds); }

  double Now() const { return now_; }
  int WaitCount() const { return waits_; }
  int ScreenShows() const { return shows_; }
  const std::vector<ToneStart>& Tones() const { return tones_; }

  double MonotonicSeconds() override { return now_; }
  LocalTime LocalNow() override { return localTime_; }

  void SleepUntil(double untilSeconds) override {
    NoteWait();
    RunUntil(untilSeconds);
  }

  bool WaitForInput(double untilSeconds) override {
    NoteWait();
    if (!ready_.empty()) return true;
    // Run the scripted events up to the first input that arrives before the deadline.
    while (!events_.empty() && events_.begin()->first <= untilSeconds) {
      if (RunNextEvent()) return true;
    }
    now_ = std::max(now_, untilSeconds);
    return false;
  }

  std::size_t InputBytesWaiting() override {
    RunUntil(now_);
    return ready_.size();
  }

  std::string ReadAvailableInput() override {
    RunUntil(now_);
    return std::exchange(ready_, {});
  }

  bool HasKeyboard() const override { return keyboard_; }
  void StartTone(int frequency, double seconds) override {
    tones_.push_back({frequency, seconds, now_});
  }
  void ShowScreen() override { ++shows_; }

 protected:
  // Called at every wait, before the clock moves on.
  virtual void OnWait() {}

 private:
  struct Event {
    std::string bytes;
    std::function<void()> action;
  };

  // Runs the earliest scripted event; true when it brought input.
  bool RunNextEvent() {
    auto node = events_.extract(events_.begin());
    now_ = std::max(now_, node.key());
    if (node.mapped().action) node.mapped().action();
    if (!keyboard_ || node.mapped().bytes.empty()) return false;
    ready_ += node.mapped().bytes;
    return true;
  }

  void RunUntil(double until) {
    while (!events_.empty() && events_.begin()->first <= until) RunNextEvent();
    now_ = std::max(now_, until);
  }

  void NoteWait() {
    ++waits_;
    ++shows_;
    OnWait();
  }

  double now_;
  std::multimap<double, Event> events_;
  std::string ready_;
  bool keyboard_ = true;
  LocalTime localTime_{2026, 12, 22, 10, 15, 30, 0};
  std::vector<ToneStart> tones_;
  int waits_ = 0;
  int shows_ = 0;
};

}  // namespace vigilor::testing
