// Turns terminal input bytes into key texts and mouse reports. Pure: bytes and the time they
// arrived go in, events come out, so it is tested without a terminal.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vigilor {

struct MouseReport {
  int row = 1;  // 1-based cell
  int column = 1;
  bool left = false;
  bool right = false;
};

// A key text (one character, or NUL and a scan code) or a mouse report.
using InputEvent = std::variant<std::string, MouseReport>;

class KeyDecoder {
 public:
  // A lone Escape is delivered when no further byte follows within this time.
  static constexpr double EscapeTimeoutSeconds = 0.05;

  // Decodes the bytes that arrived at nowSeconds; an incomplete sequence at the end is kept for
  // the next call.
  std::vector<InputEvent> Feed(std::string_view bytes, double nowSeconds);
  // Delivers what an incomplete sequence stands for once its time has run out.
  std::vector<InputEvent> Expire(double nowSeconds);
  // The same two, adding the events at the end of a list the caller keeps.
  void Feed(std::string_view bytes, double nowSeconds, std::vector<InputEvent>& events);
  void Expire(double nowSeconds, std::vector<InputEvent>& events);
  bool HasPending() const { return !pending_.empty(); }

 private:
  // Decodes the whole pieces at the start of input into events; returns their length.
  std::size_t Decode(std::string_view input, std::vector<InputEvent>& events);

  std::string pending_;
  double pendingSince_ = 0;
  bool skippingSequence_ = false;  // inside an overlong control sequence
  bool mouseLeft_ = false;
  bool mouseRight_ = false;
};

}  // namespace vigilor
