#include "dos/dos_path.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "dos/conversions.h"
#include "dos/run_time_error.h"
#include "host/posix/posix_files.h"

namespace fs = std::filesystem;

namespace vigilor {

namespace {

struct DriveMapping {
  char letter;  // upper case
  fs::path directory;
};

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::vector<std::string> SplitComponents(std::string_view text) {
  std::vector<std::string> components;
  std::string current;
  for (char c : text) {
    if (IsSeparator(c)) {
      if (!current.empty()) components.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) components.push_back(std::move(current));
  return components;
}

// TOLVANE_DRIVES: LETTER=host-directory entries separated by ";"; malformed entries are skipped.
std::vector<DriveMapping> DriveMappings(const Environment& environment) {
  std::vector<DriveMapping> mappings;
  const std::string list = environment.EnvironmentValue("TOLVANE_DRIVES");
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(';', start), list.size());
    const std::string_view entry = std::string_view(list).substr(start, end - start);
    if (entry.size() > 2 && IsLetter(entry[0]) && entry[1] == '=') {
      mappings.push_back({UpperCase(entry.substr(0, 1))[0], fs::path(entry.substr(2))});
    }
    start = end + 1;
  }
  return mappings;
}

std::optional<fs::path> MappedDirectory(const std::vector<DriveMapping>& mappings, char letter) {
  const char upper = UpperCase(std::string(1, letter))[0];
  for (const DriveMapping& mapping : mappings) {
    if (mapping.letter == upper) return mapping.directory;
  }
  return std::nullopt;
}

// The components of path below base, when base holds it.
std::optional<std::vector<std::string>> ComponentsBelow(const fs::path& base,
                                                        const fs::path& path) {
  std::error_code error;
  const fs::path canonicalBase = fs::weakly_canonical(base, error);
  if (error) return std::nullopt;
  auto baseIt = canonicalBase.begin();
  auto pathIt = path.begin();
  for (; baseIt != canonicalBase.end(); ++baseIt, ++pathIt) {
    // A trailing slash leaves an empty last element.
    if (baseIt->empty()) break;
    if (pathIt == path.end() || *baseIt != *pathIt) return std::nullopt;
  }
  std::vector<std::string> below;
  for (; pathIt != path.end(); ++pathIt) {
    if (!pathIt->empty()) below.push_back(pathIt->string());
  }
  return below;
}

// Where a path without a drive starts: the root of the mapped drive that holds the working
// directory, else the host root; and the working directory's components below that root.
struct CurrentDrive {
  fs::path root = "/";
  std::vector<std::string> workingComponents;
};

CurrentDrive FindCurrentDrive(const std::vector<DriveMapping>& mappings, const fs::path& working) {
  CurrentDrive best;
  best.workingComponents = ComponentsBelow("/", working).value_or(std::vector<std::string>{});
  bool found = false;
  for (const DriveMapping& mapping : mappings) {
    auto below = ComponentsBelow(mapping.directory, working);
    // The innermost drive wins when drive directories nest.
    if (below && (!found || below->size() < best.workingComponents.size())) {
      best = {mapping.directory, std::move(*below)};
      found = true;
    }
  }
  return best;
}

bool CaseInsensitiveEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

bool EntryExists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The directory entry that names component: the exact name first, else the first of the
// names equal to it without regard to case (in name order, so the choice is stable). A
// directory that cannot be listed is no proof that the entry is missing: the name in upper
// case is tried too (DOS programs write either), and failing that the listing's error is
// raised. A directory that is not there leaves the name as built, for the open to report.
std::string MatchEntry(const fs::path& directory, const std::string& component) {
  if (EntryExists(directory / component)) return component;
  std::optional<std::string> match;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (CaseInsensitiveEqual(name, component) && (!match || name < *match)) {
      match = std::move(name);
    }
  }
  if (!error || match) return match.value_or(component);
  const std::string upper = UpperCase(component);
  if (EntryExists(directory / upper)) return upper;
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    return component;
  }
  posix::RaiseForErrno(error.value(), ErrorNumbers::DeviceIoError);
}

}  // namespace

HostPath ToHostPath(std::string_view dosPath, const Environment& environment) {
  // A DOS name ends at its first NUL.
  dosPath = dosPath.substr(0, std::min(dosPath.find('\0'), dosPath.size()));
  const std::vector<DriveMapping> mappings = DriveMappings(environment);
  std::error_code error;
  const fs::path working = fs::current_path(error);

  fs::path root;
  std::vector<std::string> components;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':') {
    const auto directory = MappedDirectory(mappings, rest[0]);
    if (!directory) return {PathOutcome::UnmappedDrive, {}};
    root = *directory;
    rest.remove_prefix(2);
    // C:NAME is relative to the drive's current directory: the working directory when the
    // drive holds it, else the drive's root.
    if (rest.empty() || !IsSeparator(rest[0])) {
      components = ComponentsBelow(root, working).value_or(std::vector<std::string>{});
    }
  } else if (IsHostPath(rest)) {
    // A host path names the same file wherever the program runs.
    root = "/";
  } else {
    // "\NAME" is on the current drive; "NAME" below its current directory.
    CurrentDrive current = FindCurrentDrive(mappings, working);
    root = current.root;
    if (rest.empty() || !IsSeparator(rest[0])) components = std::move(current.workingComponents);
  }

  for (std::string& component : SplitComponents(rest)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(std::move(component));
  }

  fs::path path = root;
  for (const std::string& component : components) path /= MatchEntry(path, component);
  return {PathOutcome::Mapped, path.string()};
}

bool IsHostPath(std::string_view name) {
  return !name.empty() && name.front() == '/';
}

char HostPathSeparator(std::string_view) {
  return '/';
}

std::string_view TestedNamePart(std::string_view name) {
  // The DOS name buffer limits DOS names only: a host path is as long as the host allows.
  constexpr std::size_t MaxTestedNameLength = 79;
  return IsHostPath(name) ? name : name.substr(0, MaxTestedNameLength);
}

std::optional<std::vector<MappedDrive>> MappedDrives(const Environment& environment) {
  std::vector<MappedDrive> drives;
  for (const DriveMapping& mapping : DriveMappings(environment)) {
    drives.push_back({mapping.letter, mapping.directory.string()});
  }
  return drives;
}

}  // namespace vigilor
