// The environment block as the program reads it: every line is one NAME=value entry, read back
// by its number. The input's last byte chooses the rule of name matching (its low bit: exactly,
// as on POSIX, or in any case, as on Windows), so that each execution builds one environment.
// The names the program asks for (TOLVANE, PATH, TOLVANE_DRIVES) and the name of every entry
// are looked up under that rule, and an invalid name is refused; then the drive list is read as
// the mapping of DOS names reads it. Nothing here looks at the disk: the package lookup over
// PATH and the drives is the package_lookup target's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "dos/environment.h"
#include "dos/run_time_error.h"
#include "fuzz_support.h"

namespace {

using vigilor::Environment;
using vigilor::NameMatching;
using vigilor::fuzzing::Finding;

bool NameIsValid(std::string_view name) {
  return !name.empty() && name.find(' ') == std::string_view::npos &&
         name.find('=') == std::string_view::npos;
}

// A valid name's value; the lookup refuses none.
std::string ValueOf(const Environment& environment, std::string_view name) {
  try {
    return environment.EnvironmentValue(name);
  } catch (const vigilor::RunTimeError&) {
    Finding("a valid variable name was refused");
  }
}

// An invalid name is refused with error 5, under either rule.
void CheckRefused(const Environment& environment, std::string_view name) {
  try {
    environment.EnvironmentValue(name);
  } catch (const vigilor::RunTimeError& error) {
    if (error.ErrorNumber() != vigilor::ErrorNumbers::IllegalFunctionCall) {
      Finding("an invalid variable name gave another error than 5");
    }
    return;
  }
  Finding("an invalid variable name was looked up");
}

// Exactly: the value of the first entry spelled NAME=, empty when there is none.
void CheckExact(const std::vector<std::string_view>& entries, std::string_view name,
                const std::string& value) {
  for (const std::string_view entry : entries) {
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name)) {
      if (value != entry.substr(name.size() + 1)) {
        Finding("an exact lookup did not give the first entry of that name");
      }
      return;
    }
  }
  if (!value.empty()) Finding("an exact lookup found a name that no entry has");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const NameMatching matching =
      (data[size - 1] & 1) != 0 ? NameMatching::IgnoringCase : NameMatching::Exact;
  // The entries as views of the input; the environment holds its own copy.
  std::vector<std::string_view> entries;
  entries.reserve(8);
  for (std::string_view rest = vigilor::fuzzing::AsText(data, size - 1);;) {
    const std::size_t end = entries.size() + 1 < 8 ? rest.find('\n') : std::string_view::npos;
    entries.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  const Environment environment({entries.begin(), entries.end()}, matching);
  // Read back by number: the first entry as given, nothing past the last.
  const auto count = static_cast<int>(entries.size());
  if (environment.EnvironmentEntry(1) != entries.front() ||
      !environment.EnvironmentEntry(count + 1).empty()) {
    Finding("the entries read back are not the ones given");
  }

  // A refusal costs an exception, so only the first entry's name is asked for when invalid.
  std::vector<std::string_view> names{"TOLVANE", "PATH", "TOLVANE_DRIVES"};
  names.reserve(names.size() + entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = entries[i].substr(0, entries[i].find('='));
    if (NameIsValid(name)) {
      names.push_back(name);
    } else if (i == 0) {
      CheckRefused(environment, name);
    }
  }
  for (const std::string_view name : names) {
    if (matching == NameMatching::Exact) {
      CheckExact(entries, name, ValueOf(environment, name));
      continue;
    }
    // In any case: the same value whatever the case of the name asked for (a name in upper
    // case already is its own upper case).
    const std::string upper = vigilor::UpperCase(name);
    if (upper != name && ValueOf(environment, name) != ValueOf(environment, upper)) {
      Finding("a lookup in any case depends on the name's case");
    }
  }

  if (const auto drives = vigilor::MappedDrives(environment)) {
    for (const vigilor::MappedDrive& drive : *drives) {
      if (drive.letter < 'A' || drive.letter > 'Z') Finding("a drive letter not in upper case");
      if (drive.directory.empty()) Finding("a drive mapped to no directory");
    }
  }
  return 0;
}
