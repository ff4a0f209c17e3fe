/*
 * Works out where the package lives from the environment and leaves the answer in the program
 * state. FindPackageDirectory goes through the entries for TOLVANE first, and turns to PATH when
 * no directory is known after that. A directory from TOLVANE is taken without looking for files in
 * it, while one from PATH must hold both package files. When neither yields one, PackageDir stays
 * blank and the result says current directory.
 */
#include "config/package_directory.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "errors/error_handler.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

constexpr int TolvaneFieldCount = 3;
constexpr int PathEntryCount = 25;

// A host path keeps its case and ends in its separator; a DOS path is upper-cased and ends in
// a backslash.
std::string AsDirectory(const std::string& trimmed) {
  if (IsHostPath(trimmed)) {
    const char separator = HostPathSeparator(trimmed);
    return trimmed.back() == separator ? trimmed : trimmed + separator;
  }
  // For a DOS path, "c:\tolvane" becomes "C:\TOLVANE\", so a file name can be appended directly.
  std::string upper = UpperCase(trimmed);
  return upper.back() == '\\' ? upper : upper + "\\";
}

// The prefix must be in upper case and include the equals sign, which keeps "PATHEXT=" from
// matching "PATH=".
bool EntryNamed(const std::string& entry, std::string_view prefix) {
  return UpperCase(entry.substr(0, prefix.size())) == prefix;
}

void ReadTolvaneVariable(ProgramState& state) {
  std::array<std::string, TolvaneFieldCount> fields;
  SplitFields(state.services.environment.EnvironmentValue("TOLVANE"), ";", fields);
  bool directoryTaken = false;
  // The fields may stand in either order and the first directory wins: "NS;C:\BBS;D:\X" sets the
  // flag and takes C:\BBS.
  for (const std::string& field : fields) {
    const std::string trimmed = TrimText(field);
    const std::string upper = UpperCase(trimmed);
    if (upper == "NS") state.NoShareFlag = true;
    const bool isDirectory = upper.find(":\\") != std::string::npos || IsHostPath(trimmed);
    if (isDirectory && !directoryTaken) {
      state.PackageDir = AsDirectory(trimmed);
      directoryTaken = true;
    }
  }
}

// The PATH entry that names a directory holding both Tolvane.exe and Tolvane.dat, if any.
std::optional<std::string> SearchPathVariable(ProgramState& state) {
  const Environment& environment = state.services.environment;
  std::array<std::string, PathEntryCount> entries;
  SplitFields(environment.EnvironmentValue("PATH"), std::string(1, PathListSeparator()), entries);
  for (const std::string& entry : entries) {
    const std::string trimmed = TrimText(entry);
    if (trimmed.empty()) continue;
    const std::string directory = AsDirectory(trimmed);
    if (FileExists(directory + "Tolvane.exe", environment) &&
        FileExists(directory + "Tolvane.dat", environment)) {
      state.PackageDir = directory;
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace

PackageDirFound FindPackageDirectory(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Configuration);
  const Environment& environment = state.services.environment;
  // The flag is read afresh on each call, unlike PackageDir, which keeps its earlier value.
  state.NoShareFlag = false;
  for (int n = 1;; ++n) {
    const std::string entry = environment.EnvironmentEntry(n);
    if (entry.empty()) break;
    if (EntryNamed(entry, "TOLVANE=")) ReadTolvaneVariable(state);
  }
  // A directory kept from an earlier call also ends the search here and is reported as Tolvane.
  if (!TrimText(state.PackageDir).empty()) return {PackageDirFoundBy::Tolvane, {}};
  for (int n = 1;; ++n) {
    const std::string entry = environment.EnvironmentEntry(n);
    if (entry.empty()) break;
    if (!EntryNamed(entry, "PATH=")) continue;
    if (std::optional<std::string> pathEntry = SearchPathVariable(state)) {
      return {PackageDirFoundBy::PathEntry, std::move(*pathEntry)};
    }
  }
  return {};
}

}  // namespace vigilor
