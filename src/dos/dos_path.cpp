#include "dos/dos_path.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dos/conversions.h"
#include "dos/host_errors.h"
#include "dos/run_time_error.h"
#include "host/host_file.h"
#include "host/host_paths.h"
#include "host/safe_name.h"

namespace vigilor {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A drive letter and its host directory, a view into the TOLVANE_DRIVES value. Every mapping of
// a name reads the list afresh, so a name costs no copies of it.
struct DriveMapping {
  char letter;  // upper case
  std::string_view directory;
};

// TOLVANE_DRIVES: LETTER=host-directory entries separated by ";"; malformed entries are skipped.
std::vector<DriveMapping> DriveMappings(std::string_view list) {
  std::vector<DriveMapping> mappings;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(';', start), list.size());
    const std::string_view entry = list.substr(start, end - start);
    if (entry.size() > 2 && IsLetter(entry[0]) && entry[1] == '=') {
      mappings.push_back({UpperLetter(entry[0]), entry.substr(2)});
    }
    start = end + 1;
  }
  return mappings;
}

std::optional<std::string_view> MappedDirectory(const std::vector<DriveMapping>& mappings,
                                                char letter) {
  const char upper = UpperLetter(letter);
  for (const DriveMapping& mapping : mappings) {
    if (mapping.letter == upper) return mapping.directory;
  }
  return std::nullopt;
}

// The components of a host path, between its slashes (a backslash is a host name's own
// character), as views into it.
std::vector<std::string_view> HostComponents(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    if (slash > 0) components.push_back(path.substr(0, slash));
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return components;
}

// The components of the absolute path below base, when base holds it: views into path.
std::optional<std::vector<std::string_view>> ComponentsBelow(std::string_view base,
                                                             std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  // The root resolves to itself: no look at the file system.
  const std::optional<std::string> resolvedBase =
      base == "/" ? std::optional<std::string>("/") : HostResolvedPath(std::string(base));
  if (!resolvedBase || resolvedBase->empty() || resolvedBase->front() != '/') return std::nullopt;
  const std::vector<std::string_view> baseComponents = HostComponents(*resolvedBase);
  std::vector<std::string_view> below = HostComponents(path);
  if (below.size() < baseComponents.size() ||
      !std::equal(baseComponents.begin(), baseComponents.end(), below.begin())) {
    return std::nullopt;
  }
  below.erase(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(baseComponents.size()));
  return below;
}

// Where a path without a drive starts: the root of the mapped drive that holds the working
// directory, else the host root; and the working directory's components below that root. Views
// into the mappings and the working directory.
struct CurrentDrive {
  std::string_view root = "/";
  std::vector<std::string_view> workingComponents;
};

CurrentDrive FindCurrentDrive(const std::vector<DriveMapping>& mappings, std::string_view working) {
  CurrentDrive best;
  best.workingComponents = ComponentsBelow("/", working).value_or(std::vector<std::string_view>{});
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
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperLetter(x) == UpperLetter(y); });
}

// Appends a name to a directory's path, as the host joins a directory and a name in it.
void Append(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

// directory/name.
std::string Joined(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  Append(path, name);
  return path;
}

// The directory entry that names component: the exact name first (unless the caller has just
// found it missing), else the first of the names equal to it without regard to case (in name
// order, so the choice is stable). A directory that cannot be listed is no proof that the entry
// is missing: the name in upper case is tried too (DOS programs write either), and failing
// that the listing's error is raised. A directory that is not there leaves the name as built,
// for the open to report, and says so: nothing below it is there either.
struct Entry {
  std::string name;
  bool directoryMissing = false;
};
Entry MatchEntry(const std::string& directory, std::string_view component, bool exactMissing) {
  if (!exactMissing && HostEntryExists(Joined(directory, component)))
    return {std::string(component)};
  std::optional<std::string> match;
  const std::optional<HostCause> failure = ListHostDirectory(directory, [&](std::string_view name) {
    if (CaseInsensitiveEqual(name, component) && (!match || name < *match)) match = name;
  });
  if (!failure || match) return {match ? std::move(*match) : std::string(component)};
  std::string upper = UpperCase(component);
  if (HostEntryExists(Joined(directory, upper))) return {std::move(upper)};
  if (IsMissingDirectory(*failure)) return {std::string(component), true};
  throw RunTimeErrorOf(*failure);
}

// Adds a name's components to those it starts below: both slashes separate, empty components
// and "." are dropped, ".." drops the one before.
void AddComponents(std::string_view rest, std::vector<std::string_view>& components) {
  while (!rest.empty()) {
    const auto separator = std::find_if(rest.begin(), rest.end(), IsSeparator);
    const std::string_view component =
        rest.substr(0, static_cast<std::size_t>(separator - rest.begin()));
    rest.remove_prefix(std::min(component.size() + 1, rest.size()));
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(component);
  }
}

// Matches the components a directory at a time, appending each entry found to path.
void WalkComponents(const std::vector<std::string_view>& components, std::string& path) {
  bool missing = false;
  // While every component is the one given, the last one's exact name is the first look's
  // path, which was just found missing.
  bool asGiven = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    if (missing) {
      Append(path, component);
      continue;
    }
    const Entry entry = MatchEntry(path, component, asGiven && i + 1 == components.size());
    asGiven = asGiven && entry.name == component;
    Append(path, entry.name);
    missing = entry.directoryMissing;
  }
}

// The mapping itself, on a host whose names are not DOS names. The name's components are views
// into it, into the drive list and into the working directory, and the path is built in one
// string: a name spelled as the files are costs one look and no copies.
HostPath MappedHostPath(std::string_view dosPath, const Environment& environment) {
  const std::string list = environment.EnvironmentValue("TOLVANE_DRIVES");
  const std::vector<DriveMapping> mappings = DriveMappings(list);

  std::string working;  // read only for a name relative to it
  std::string_view root;
  std::vector<std::string_view> components;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':') {
    const std::optional<std::string_view> directory = MappedDirectory(mappings, rest[0]);
    if (!directory) return {PathOutcome::UnmappedDrive, {}};
    root = *directory;
    rest.remove_prefix(2);
    // C:NAME is relative to the drive's current directory: the working directory when the
    // drive holds it, else the drive's root.
    if (rest.empty() || !IsSeparator(rest[0])) {
      working = HostWorkingDirectory();
      components = ComponentsBelow(root, working).value_or(std::vector<std::string_view>{});
    }
  } else if (IsHostPath(rest)) {
    // A host path names the same file wherever the program runs.
    root = "/";
  } else {
    // "\NAME" is on the current drive; "NAME" below its current directory.
    working = HostWorkingDirectory();
    CurrentDrive current = FindCurrentDrive(mappings, working);
    root = current.root;
    if (rest.empty() || !IsSeparator(rest[0])) components = std::move(current.workingComponents);
  }

  AddComponents(rest, components);

  // A name spelled as the files are (as the BBS's own files mostly are) is there in one look;
  // any other is matched a component at a time. The exact name wins at every step, so the
  // first look and the walk give the same path wherever the first look finds it.
  std::string path;
  path.reserve(root.size() + 1 + working.size() + dosPath.size());
  path = root;
  for (const std::string_view component : components) Append(path, component);
  if (components.empty() || HostEntryExists(path)) return {PathOutcome::Mapped, std::move(path)};
  path = root;
  WalkComponents(components, path);
  return {PathOutcome::Mapped, std::move(path)};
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
    OnHost([&] {
      HostFile(path, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::Read).Close();
    });
  } catch (const RunTimeError& error) {
    if (error.Cause()) return CauseText(*error.Cause());
  }
  return SafeName(path) + " can be read now";
}

}  // namespace

std::string LookupText(std::string_view dosName, const Environment& environment) {
  std::string name(TestedNamePart(dosName));
  name.erase(std::min(name.find('\0'), name.size()));
  HostPath path;
  try {
    path = ToHostPath(name, environment);
  } catch (const RunTimeError& error) {
    return error.Cause() ? CauseText(*error.Cause()) : ErrorNumberText(error.ErrorNumber());
  }
  const bool lettered = name.size() >= 2 && IsLetter(name[0]) && name[1] == ':';
  const std::string drive = lettered ? UpperCase(name.substr(0, 1)) + ":" : "";
  if (path.outcome == PathOutcome::UnmappedDrive) {
    return "drive " + drive + " is not mapped (TOLVANE_DRIVES=" +
           SafeName(environment.EnvironmentValue("TOLVANE_DRIVES")) + ")";
  }
  if (HostEntryExists(path.path)) return WhyNotReadable(path.path);
  std::string text = "looked for " + SafeName(path.path);
  if constexpr (!HostNamesAreDosNames) {
    const std::string other = InOtherCase(path.path);
    if (other != path.path) text += " and " + SafeName(other);
    if (lettered) {
      const std::string list = environment.EnvironmentValue("TOLVANE_DRIVES");
      text += " on drive " + drive + " (" +
              SafeName(MappedDirectory(DriveMappings(list), name[0]).value_or("")) + ")";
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
  const std::string list = environment.EnvironmentValue("TOLVANE_DRIVES");
  for (const DriveMapping& mapping : DriveMappings(list)) {
    drives.push_back({mapping.letter, std::string(mapping.directory)});
  }
  return drives;
}

}  // namespace vigilor
