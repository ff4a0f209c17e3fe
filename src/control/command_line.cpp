#include "control/command_line.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>

#include "dos/conversions.h"
#include "util/text_helpers.h"

namespace vigilor {

ParsedCommand ParseCommandText(std::string_view commandText) {
  std::string text(commandText);
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.erase(0, 1);

  ParsedCommand parsed;
  // Only the words matter, wherever they stand; the first mode's word wins.
  const auto named = std::ranges::find_if(WaitModes, [&](const WaitMode& mode) {
    return text.find(mode.commandWord) != std::string::npos;
  });
  if (named == WaitModes.end()) return parsed;
  parsed.mode = &*named;

  std::array<std::string, 3> fields;
  SplitFields(text, ":", fields);
  const double node = RoundToInteger(TextToNumber(fields[1]));
  // A node that does not fit in 16 bits is stored as the one value no range check accepts.
  parsed.nodeNumber =
      node >= -32768.0 && node <= 32767.0 ? static_cast<std::int16_t>(node) : std::int16_t{-32768};
  // Beyond single precision the limit is out of range anyway; clamping keeps the conversion
  // defined.
  const double limit = TextToNumber(fields[2]);
  parsed.maxTimeToWait = static_cast<float>(std::clamp(limit, -double{FLT_MAX}, double{FLT_MAX}));
  return parsed;
}

}  // namespace vigilor
