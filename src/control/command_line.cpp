#include "control/command_line.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>

#include "dos/conversions.h"
#include "dos/environment.h"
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

namespace {

// The words of the tail, split at blanks and tabs: a host that gives the tail as one word
// (Windows) and one that splits it read alike.
std::vector<std::string> Words(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    std::size_t start = 0;
    while ((start = argument.find_first_not_of(" \t", start)) != std::string::npos) {
      const std::size_t end = std::min(argument.find_first_of(" \t", start), argument.size());
      words.push_back(argument.substr(start, end - start));
      start = end;
    }
  }
  return words;
}

// A node as a user types it: decimal digits, 1 to 32767.
std::optional<std::int16_t> NodeArgument(const std::string& word) {
  constexpr std::size_t MostDigits = 5;
  if (word.empty() || word.size() > MostDigits ||
      !std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int node = std::stoi(word);
  if (node < 1 || node > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(node);
}

}  // namespace

HostCommand ParseHostCommand(const std::vector<std::string>& arguments) {
  const std::vector<std::string> words = Words(arguments);
  if (words.empty()) return {};
  const std::string& first = words.front();
  if (words.size() == 1 && (first == "--help" || first == HostHelpSwitch())) {
    return {HostForm::Help};
  }
  if (words.size() == 1 && first == "--version") return {HostForm::Version};
  if (first != "--check") return {};
  const std::optional<std::int16_t> node =
      words.size() == 2 ? NodeArgument(words[1]) : std::nullopt;
  if (!node) return {HostForm::BadCheck};
  return {HostForm::Check, *node};
}

}  // namespace vigilor
