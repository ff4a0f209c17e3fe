// The keyboard: key texts decoded from the host's input bytes, and the terminal mouse's button
// state, which arrives on the same byte stream.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "host/host.h"
#include "terminal/key_decoder.h"

namespace vigilor {

struct MouseState {
  int row = 1;
  int column = 1;
  bool left = false;
  bool right = false;
};

class Keyboard {
 public:
  explicit Keyboard(Host& host) : host_(host) {}

  // The next key text: empty, one character, or NUL and a scan code. Never waits.
  std::string PollKey();
  // Moves the bytes that are ready into the key buffer; true when a key was added.
  bool PumpInput();
  std::size_t KeysWaiting() const { return keys_.size(); }

  // A mouse exists only where keys can arrive (a terminal with mouse reporting).
  bool MousePresent() const { return host_.HasKeyboard(); }
  MouseState Mouse() const { return mouse_; }

 private:
  Host& host_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  MouseState mouse_;
};

}  // namespace vigilor
