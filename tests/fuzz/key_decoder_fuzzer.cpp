// Terminal input bytes in chunks that arrive at fuzzed times. Each chunk starts with a control
// byte: the low five bits are the chunk's length, the high three the time since the last one in
// steps of 20 ms, so that a sequence may or may not outlive the Escape timeout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "terminal/key_decoder.h"

namespace {

using vigilor::fuzzing::Finding;

// A key text is one character other than NUL, or NUL and a scan code.
void CheckEvents(const std::vector<vigilor::InputEvent>& events) {
  for (const auto& event : events) {
    const auto* key = std::get_if<std::string>(&event);
    if (key == nullptr) continue;
    const bool single = key->size() == 1 && (*key)[0] != '\0';
    const bool extended = key->size() == 2 && (*key)[0] == '\0';
    if (!single && !extended) Finding("a key text that is neither a character nor an extended key");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilor::KeyDecoder decoder;
  const std::string_view input = vigilor::fuzzing::AsText(data, size);
  double now = 100;
  std::size_t position = 0;
  // One list for every chunk's events, as the keyboard keeps one for its reads, with room for
  // the most a chunk can give (one event a byte, and what was pending before it); kept from
  // input to input, so that no input pays for its room.
  static std::vector<vigilor::InputEvent> events = [] {
    std::vector<vigilor::InputEvent> list;
    list.reserve(64);
    return list;
  }();
  while (position < input.size()) {
    const auto control = static_cast<std::uint8_t>(input[position++]);
    now += (control >> 5) * 0.02;
    const std::string_view chunk = input.substr(position, control & 0x1F);
    position += chunk.size();
    events.clear();
    decoder.Feed(chunk, now, events);
    CheckEvents(events);
  }
  // Once its time has long run out, nothing is left pending.
  events.clear();
  decoder.Expire(now + 1, events);
  CheckEvents(events);
  if (decoder.HasPending()) Finding("input still pending after the Escape timeout");
  return 0;
}
