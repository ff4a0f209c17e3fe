/*
 * Answers lookups in a list of strings filled at construction, by position or by name, each with
 * an empty string for "not there". A name is looked up by a linear scan, so order decides between
 * duplicates. CommandTail stands apart and uses none of this state.
 */
#include "dos/environment.h"

#include <algorithm>

#include "dos/conversions.h"
#include "dos/run_time_error.h"

namespace vigilor {

Environment Environment::FromProcess() {
  return Environment(ProcessEnvironment());
}

std::string Environment::EnvironmentEntry(int n) const {
  if (n < 1) throw RunTimeError(ErrorNumbers::IllegalFunctionCall);
  // The check above has ruled out zero and negatives, so the cast cannot wrap to a huge index.
  if (static_cast<std::size_t>(n) > entries_.size()) return {};
  return entries_[static_cast<std::size_t>(n) - 1];
}

std::string Environment::EnvironmentValue(std::string_view name) const {
  if (name.empty() || name.find(' ') != std::string_view::npos ||
      name.find('=') != std::string_view::npos) {
    throw RunTimeError(ErrorNumbers::IllegalFunctionCall);
  }
  // Every mapping of a DOS name asks for TOLVANE_DRIVES: the names are compared in place.
  const auto matches = [&](std::string_view entryName) {
    if (names_ == NameMatching::Exact) return entryName == name;
    return std::equal(entryName.begin(), entryName.end(), name.begin(), name.end(),
                      [](char a, char b) { return UpperLetter(a) == UpperLetter(b); });
  };
  for (const std::string& entry : entries_) {
    // For PATH an entry needs "=" at index 4, so PATHEXT=x is passed over; the size test keeps
    // that index in range.
    if (entry.size() <= name.size() || entry[name.size()] != '=') continue;
    if (matches(std::string_view(entry).substr(0, name.size()))) {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  // The DOS tail ends at its carriage return.
  tail.erase(std::min(tail.find('\r'), tail.size()));
  // A tail of blanks only finds no other character, and the minimum then erases it whole.
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  return UpperCase(tail);
}

}  // namespace vigilor
