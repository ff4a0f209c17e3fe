/*
 * Turns waiting input bytes into queued key texts and one current mouse state; PollKey pumps
 * first, then takes the oldest key.
 */
#include "dos/keyboard.h"

#include <utility>

namespace vigilor {

bool Keyboard::PumpInput() {
  const double now = host_.MonotonicSeconds();
  std::vector<InputEvent> events;
  decoder_.Feed(host_.ReadAvailableInput(), now, events);
  decoder_.Expire(now, events);
  bool keyAdded = false;
  for (InputEvent& event : events) {
    if (auto* key = std::get_if<std::string>(&event)) {
      keys_.push_back(std::move(*key));
      keyAdded = true;
    } else {
      const auto& report = std::get<MouseReport>(event);
      // Later reports overwrite earlier ones: a press and release within one pump leave the button
      // up.
      mouse_ = MouseState{report.row, report.column, report.left, report.right};
    }
  }
  return keyAdded;
}

std::string Keyboard::PollKey() {
  PumpInput();
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace vigilor
