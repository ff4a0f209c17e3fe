// An in-process run of the wait operations on the fake host: a real BBS tree on disk, a clock
// that advances instantly, and a record of what the screen showed at every wait.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/run_time_error.h"
#include "dos/run_time_services.h"
#include "nodewait/node_wait.h"
#include "state/program_state.h"
#include "support/fake_host.h"
#include "support/fake_program.h"
#include "support/screen_text.h"
#include "util/text_helpers.h"

namespace vigilor::testing {

inline constexpr double StepSeconds = 16 * TickSeconds;

// What the screen showed while the program waited.
struct ScreenFrame {
  double at;
  std::string counter;  // the counter field, trimmed
  std::string row25;
  std::string row25Attributes;
};

class RecordingHost : public FakeHost {
 public:
  void Watch(const ScreenBuffer& screen) { screen_ = &screen; }
  const std::vector<ScreenFrame>& Frames() const { return frames_; }

  void OnWait() override {
    if (screen_ != nullptr) {
      ScreenFrame frame{Now(), TrimText(CellsText(*screen_, 13, 15, 23)), RowText(*screen_, 25),
                        RowAttributes(*screen_, 25)};
      if (frames_.empty() || frames_.back().counter != frame.counter ||
          frames_.back().row25 != frame.row25 ||
          frames_.back().row25Attributes != frame.row25Attributes) {
        frames_.push_back(std::move(frame));
      }
    }
  }

 private:
  const ScreenBuffer* screen_ = nullptr;
  std::vector<ScreenFrame> frames_;
};

class WaitHarness : public BasicFakeProgram<RecordingHost> {
 public:
  explicit WaitHarness(std::vector<std::string> environment)
      : BasicFakeProgram(std::move(environment)) {
    host.Watch(services.screen);
    state.mouse.ResetMouse();
    state.windows.InitWindows();
    start_ = host.Now();
  }

  // Runs an operation to the end of the program: its exit code, or the number of a run-time
  // error that no handler took.
  template <class Operation>
  int Run(Operation&& operation) {
    const std::optional<int> end = EndOf(operation);
    if (!end) ADD_FAILURE() << "the operation returned";
    return end.value_or(-1);
  }
  int WaitDown(std::int16_t node, float maxTimeToWait) {
    state.NodeNumber = node;
    state.MaxTimeToWait = maxTimeToWait;
    return Run([&] { WaitForNode(state, WaitModeOf(WaitDirection::Down)); });
  }
  int WaitUp(std::int16_t node, float maxTimeToWait) {
    state.NodeNumber = node;
    state.MaxTimeToWait = maxTimeToWait;
    return Run([&] { WaitForNode(state, WaitModeOf(WaitDirection::Up)); });
  }

  // The fake time at the given number of display steps after the start.
  double AtStep(double steps) const { return start_ + steps * StepSeconds; }
  double ElapsedTicks() const { return (host.Now() - start_) / TickSeconds; }

  // The counter values shown, in order.
  std::vector<std::string> ShownCounters() const {
    std::vector<std::string> counters;
    for (const auto& frame : host.Frames()) {
      if (!frame.counter.empty() && (counters.empty() || counters.back() != frame.counter)) {
        counters.push_back(frame.counter);
      }
    }
    return counters;
  }
  // The texts of row 25 while the program waited, trimmed, in order; blanks left out.
  std::vector<std::string> ConsoleRowTexts() const {
    std::vector<std::string> texts;
    for (const auto& frame : host.Frames()) {
      const std::string text = TrimText(frame.row25);
      if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
    }
    return texts;
  }
  // The counter shown when row 25 first showed the text.
  std::string CounterWhenRowShows(const std::string& text) const {
    for (const auto& frame : host.Frames()) {
      if (TrimText(frame.row25) == text) return frame.counter;
    }
    return "(never shown)";
  }

 private:
  double start_ = 0;
};

// The attribute pair (two hex digits) repeated for a run of cells, as RowAttributes shows it.
inline std::string AttributeRun(const std::string& pair, int cells) {
  std::string run;
  for (int cell = 0; cell < cells; ++cell) run += pair;
  return run;
}

// Counter values "from" to "to" as texts.
inline std::vector<std::string> CounterRange(int from, int to) {
  std::vector<std::string> values;
  for (int value = from; value <= to; ++value) values.push_back(std::to_string(value));
  return values;
}

}  // namespace vigilor::testing
