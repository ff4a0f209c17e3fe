#include "dos/dos_path.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dos/conversions.h"
#include "dos/host_errors.h"
#include "dos/run_time_error.h"
#include "host/host_file.h"
#include "host/host_paths.h"

namespace vigilor {

namespace {

struct DriveMapping {
  char letter;  // upper case
  std::string directory;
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
      mappings.push_back({UpperCase(entry.substr(0, 1))[0], std::string(entry.substr(2))});
    }
    start = end + 1;
  }
  return mappings;
}

const std::string* MappedDirectory(const std::vector<DriveMapping>& mappings, char letter) {
  const char upper = UpperCase(std::string_view(&letter, 1))[0];
  for (const DriveMapping& mapping : mappings) {
    if (mapping.letter == upper) return &mapping.directory;
  }
  return nullptr;
}

// The components of a host path, between its slashes (a backslash is a host name's own
// character).
std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    if (slash > 0) components.emplace_back(path.substr(0, slash));
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return components;
}

// The components of the absolute path below base, when base holds it.
std::optional<std::vector<std::string>> ComponentsBelow(const std::string& base,
                                                        const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  // The root resolves to itself: no look at the file system.
  const std::optional<std::string> resolvedBase =
      base == "/" ? std::optional<std::string>(base) : HostResolvedPath(base);
  if (!resolvedBase || resolvedBase->empty() || resolvedBase->front() != '/') return std::nullopt;
  const std::vector<std::string> baseComponents = HostComponents(*resolvedBase);
  std::vector<std::string> below = HostComponents(path);
  if (below.size() < baseComponents.size() ||
      !std::equal(baseComponents.begin(), baseComponents.end(), below.begin())) {
    return std::nullopt;
  }
  below.erase(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(baseComponents.size()));
  return below;
}

// Where a path without a drive starts: the root of the mapped drive that holds the working
// directory, else the host root; and the working directory's components below that root.
struct CurrentDrive {
  std::string root = "/";
  std::vector<std::string> workingComponents;
};

CurrentDrive FindCurrentDrive(const std::vector<DriveMapping>& mappings,
                              const std::string& working) {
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

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool CaseInsensitiveEqual(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperLetter(x) == UpperLetter(y); });
}

// directory/name, joined as the host joins a directory and a name in it.
std::string Joined(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// The directory entry that names component: the exact name first, else the first of the
// names equal to it without regard to case (in name order, so the choice is stable). A
// directory that cannot be listed is no proof that the entry is missing: the name in upper
// case is tried too (DOS programs write either), and failing that the listing's error is
// raised. A directory that is not there leaves the name as built, for the open to report, and
// says so: nothing below it is there either.
struct Entry {
  std::string name;
  bool directoryMissing = false;
};
Entry MatchEntry(const std::string& directory, const std::string& component) {
  if (HostEntryExists(Joined(directory, component))) return {component};
  std::optional<std::string> match;
  const std::optional<HostCause> failure = ListHostDirectory(directory, [&](std::string_view name) {
    if (CaseInsensitiveEqual(name, component) && (!match || name < *match)) match = name;
  });
  if (!failure || match) return {match.value_or(component)};
  std::string upper = UpperCase(component);
  if (HostEntryExists(Joined(directory, upper))) return {std::move(upper)};
  if (IsMissingDirectory(*failure)) return {component, true};
  throw RunTimeErrorOf(*failure);
}

// The mapping itself, on a host whose names are not DOS names.
HostPath MappedHostPath(std::string_view dosPath, const Environment& environment) {
  const std::vector<DriveMapping> mappings = DriveMappings(environment);

  std::string root;
  std::vector<std::string> components;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':') {
    const std::string* const directory = MappedDirectory(mappings, rest[0]);
    if (directory == nullptr) return {PathOutcome::UnmappedDrive, {}};
    root = *directory;
    rest.remove_prefix(2);
    // C:NAME is relative to the drive's current directory: the working directory when the
    // drive holds it, else the drive's root.
    if (rest.empty() || !IsSeparator(rest[0])) {
      components =
          ComponentsBelow(root, HostWorkingDirectory()).value_or(std::vector<std::string>{});
    }
  } else if (IsHostPath(rest)) {
    // A host path names the same file wherever the program runs.
    root = "/";
  } else {
    // "\NAME" is on the current drive; "NAME" below its current directory.
    CurrentDrive current = FindCurrentDrive(mappings, HostWorkingDirectory());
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

  // A name spelled as the files are (as the BBS's own files mostly are) is there in one look;
  // any other is matched a component at a time. The exact name wins at every step, so the
  // first look and the walk give the same path wherever the first look finds it.
  std::string path = root;
  for (const std::string& component : components) path = Joined(path, component);
  if (components.empty() || HostEntryExists(path)) return {PathOutcome::Mapped, path};
  path = root;
  bool missing = false;
  for (const std::string& component : components) {
    if (missing) {
      path = Joined(path, component);
      continue;
    }
    Entry entry = MatchEntry(path, component);
    path = Joined(path, entry.name);
    missing = entry.directoryMissing;
  }
  return {PathOutcome::Mapped, path};
}

}  // namespace

HostPath ToHostPath(std::string_view dosPath, const Environment& environment) {
  // A DOS name ends at its first NUL.
  dosPath = dosPath.substr(0, std::min(dosPath.find('\0'), dosPath.size()));
  if constexpr (HostNamesAreDosNames) {
    return {PathOutcome::Mapped, HostNativeName(std::string(dosPath))};
  } else {
    return MappedHostPath(dosPath, environment);
  }
}

namespace {

// The path with its last component in the other case: upper case when it has a lower-case
// letter, else lower case.
std::string InOtherCase(const std::string& path) {
  const std::size_t start = path.find_last_of('/') + 1;
  std::string last = path.substr(start);
  const bool hasLower =
      std::any_of(last.begin(), last.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (hasLower) {
    last = UpperCase(last);
  } else {
    for (char& c : last) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return path.substr(0, start) + last;
}

// Why a file that is there cannot be opened for reading, as the open itself says it.
std::string WhyNotReadable(const std::string& path) {
  try {
    HostFile(path, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::Read).Close();
  } catch (const HostFailure& failure) {
    return CauseText(failure.Cause());
  }
  return path + " can be read now";
}

}  // namespace

std::string LookupText(std::string_view dosName, const Environment& environment) {
  std::string name(TestedNamePart(dosName));
  name.erase(std::min(name.find('\0'), name.size()));
  HostPath path;
  try {
    path = ToHostPath(name, environment);
  } catch (const RunTimeError& error) {
    return error.Cause() ? CauseText(*error.Cause()) : error.what();
  }
  const bool lettered = name.size() >= 2 && IsLetter(name[0]) && name[1] == ':';
  const std::string drive = lettered ? UpperCase(name.substr(0, 1)) + ":" : "";
  if (path.outcome == PathOutcome::UnmappedDrive) {
    return "drive " + drive +
           " is not mapped (TOLVANE_DRIVES=" + environment.EnvironmentValue("TOLVANE_DRIVES") + ")";
  }
  if (HostEntryExists(path.path)) return WhyNotReadable(path.path);
  std::string text = "looked for " + path.path;
  if constexpr (!HostNamesAreDosNames) {
    const std::string other = InOtherCase(path.path);
    if (other != path.path) text += " and " + other;
    if (lettered) {
      text +=
          " on drive " + drive + " (" + *MappedDirectory(DriveMappings(environment), name[0]) + ")";
    }
  }
  return text;
}

std::string_view TestedNamePart(std::string_view name) {
  // The DOS name buffer limits DOS names only: a host path, or any name on a host whose names
  // are DOS names, is as long as the host allows.
  constexpr std::size_t MaxTestedNameLength = 79;
  return HostNamesAreDosNames || IsHostPath(name) ? name : name.substr(0, MaxTestedNameLength);
}

std::optional<std::vector<MappedDrive>> MappedDrives(const Environment& environment) {
  if (HostNamesAreDosNames) return std::nullopt;
  std::vector<MappedDrive> drives;
  for (const DriveMapping& mapping : DriveMappings(environment)) {
    drives.push_back({mapping.letter, mapping.directory});
  }
  return drives;
}

}  // namespace vigilor
