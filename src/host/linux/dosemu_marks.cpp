#include "host/linux/dosemu_marks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "host/posix/system_calls.h"

namespace vigilor::posix {

namespace {

// Fixed by dosemu2, whatever TMPDIR says.
constexpr std::string_view MarkRoot = "/tmp";
constexpr std::string_view UserPlacePrefix = "dosemu2_";  // /tmp/dosemu2_<uid>/dosemu2_sh/
constexpr std::string_view MarkPlace = "dosemu2_sh";      // and, before mid-2024, /tmp/dosemu2_sh/

struct Suffix {
  std::string_view text;
  MarkKind kind;
};
constexpr std::array<Suffix, 6> Suffixes{{
    {".compat", MarkKind::Compat},
    {".noncompat", MarkKind::NonCompat},
    {".denyR", MarkKind::DenyRead},
    {".denyW", MarkKind::DenyWrite},
    {".R", MarkKind::Read},
    {".W", MarkKind::Write},
}};

bool Has(HeldMarks held, MarkKind kind) {
  return held.test(static_cast<std::size_t>(kind));
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "fe:00:247066": major and minor in hex, the inode in decimal.
std::optional<LockedObject> ParseObject(std::string_view field) {
  const std::size_t first = field.find(':');
  const std::size_t second = field.find(':', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = ParseNumber<unsigned>(field.substr(0, first), 16);
  const auto minor = ParseNumber<unsigned>(field.substr(first + 1, second - first - 1), 16);
  const auto inode = ParseNumber<std::uint64_t>(field.substr(second + 1), 10);
  if (!major || !minor || !inode) return std::nullopt;
  return LockedObject{*major, *minor, *inode};
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// The whole of a file that stat calls empty (a /proc file); none when it cannot be read.
std::optional<std::string> ReadWhole(const char* path) {
  const int descriptor = RetryAfterSignal([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  if (descriptor == -1) return std::nullopt;
  // Large reads: the kernel walks the lock list from its start again for every read.
  constexpr std::size_t Chunk = std::size_t{256} * 1024;
  std::string text;
  for (;;) {
    const std::size_t had = text.size();
    text.resize(had + Chunk);
    const ssize_t count =
        RetryAfterSignal([&] { return ::read(descriptor, text.data() + had, Chunk); });
    text.resize(had + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    if (count <= 0) {
      ::close(descriptor);
      if (count == -1) return std::nullopt;
      return text;
    }
  }
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// The names in a directory, "." and ".." left out; none when it cannot be listed.
std::vector<std::string> ListNames(const std::string& path) {
  std::vector<std::string> names;
  const Directory directory(::opendir(path.c_str()));
  if (!directory) return names;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> MarkDirectories() {
  const std::string root(MarkRoot);
  std::vector<std::string> places{root + "/" + std::string(MarkPlace)};
  for (const std::string& name : ListNames(root)) {
    if (name.starts_with(UserPlacePrefix) && name != MarkPlace) {
      places.push_back(root + "/" + name + "/" + std::string(MarkPlace));
    }
  }
  return places;
}

// The directories some process holds a flock on, for quick lookups. /proc/locks names a file
// system by its superblock's device, which stat also gives, except where a file system hands
// out anonymous devices of its own (btrfs gives each subvolume one): there, on a device of
// major 0, the inode alone is compared.
class HeldDirectories {
 public:
  explicit HeldDirectories(std::vector<LockedObject> held) : objects_(std::move(held)) {
    std::sort(objects_.begin(), objects_.end());
    for (const LockedObject& object : objects_) {
      if (object.major == 0) anonymousInodes_.push_back(object.inode);
    }
    std::sort(anonymousInodes_.begin(), anonymousInodes_.end());
  }

  bool Empty() const { return objects_.empty(); }

  bool Holds(const struct stat& info) const {
    const LockedObject object{::major(info.st_dev), ::minor(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
    if (std::binary_search(objects_.begin(), objects_.end(), object)) return true;
    return object.major == 0 &&
           std::binary_search(anonymousInodes_.begin(), anonymousInodes_.end(), object.inode);
  }

 private:
  std::vector<LockedObject> objects_;
  std::vector<std::uint64_t> anonymousInodes_;
};

// Whether the paths in marks' names name the file; each path is looked up once per open, since
// the several marks of one open share it.
class MarkedPaths {
 public:
  MarkedPaths(dev_t device, ino_t inode) : device_(device), inode_(inode) {}

  bool NamesFile(std::string_view markedPath) {
    std::string path(markedPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto known = answers_.find(path);
    if (known != answers_.end()) return known->second;
    struct stat info {};
    const bool names = RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == 0 &&
                       info.st_dev == device_ && info.st_ino == inode_;
    answers_.emplace(std::move(path), names);
    return names;
  }

  // What a held mark's name says about the file: its kind when it names that file.
  std::optional<MarkKind> KindFor(std::string_view name) {
    for (const Suffix& suffix : Suffixes) {
      if (name.ends_with(suffix.text) &&
          NamesFile(name.substr(0, name.size() - suffix.text.size()))) {
        return suffix.kind;
      }
    }
    return std::nullopt;
  }

 private:
  dev_t device_;
  ino_t inode_;
  std::unordered_map<std::string, bool> answers_;
};

}  // namespace

std::vector<LockedObject> HeldFlocks(std::string_view procLocks) {
  std::vector<LockedObject> held;
  while (!procLocks.empty()) {
    const std::size_t end = std::min(procLocks.find('\n'), procLocks.size());
    const std::vector<std::string_view> words = Words(procLocks.substr(0, end));
    procLocks.remove_prefix(std::min(end + 1, procLocks.size()));
    // "1: FLOCK  ADVISORY  READ 19279 fe:00:247066 0 EOF"
    if (words.size() < 6 || words[1] != "FLOCK") continue;
    if (const auto object = ParseObject(words[5])) held.push_back(*object);
  }
  return held;
}

bool MarksRefuse(HeldMarks held, ShareRequest share, DosAccess access) {
  const bool reads = access != DosAccess::Write;
  const bool writes = access != DosAccess::Read;
  if (share == ShareRequest::Compatibility) {
    if (!Has(held, MarkKind::NonCompat)) return false;
    return writes || Has(held, MarkKind::DenyRead) || Has(held, MarkKind::Write);
  }
  const bool deniesReading =
      share == ShareRequest::DenyRead || share == ShareRequest::DenyReadWrite;
  const bool deniesWriting =
      share == ShareRequest::DenyWrite || share == ShareRequest::DenyReadWrite;
  return Has(held, MarkKind::Compat) || (reads && Has(held, MarkKind::DenyRead)) ||
         (writes && Has(held, MarkKind::DenyWrite)) ||
         (deniesReading && Has(held, MarkKind::Read)) ||
         (deniesWriting && Has(held, MarkKind::Write));
}

HeldMarks HeldMarksOf(dev_t device, ino_t inode) {
  HeldMarks marks;
  const std::optional<std::string> locks = ReadWhole("/proc/locks");
  if (!locks) return marks;
  const HeldDirectories held(HeldFlocks(*locks));
  if (held.Empty()) return marks;
  MarkedPaths paths(device, inode);
  for (const std::string& place : MarkDirectories()) {
    const Directory directory(::opendir(place.c_str()));
    if (!directory) continue;
    const int placeDescriptor = ::dirfd(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == ".." || !name.starts_with('\\')) continue;
      if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
      struct stat info {};
      if (::fstatat(placeDescriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(info.st_mode) || !held.Holds(info)) {
        continue;
      }
      if (const auto kind = paths.KindFor(name)) {
        marks.set(static_cast<std::size_t>(*kind));
      }
    }
  }
  return marks;
}

std::string_view MarkSuffix(MarkKind kind) {
  for (const Suffix& suffix : Suffixes) {
    if (suffix.kind == kind) return suffix.text;
  }
  return {};
}

MarkCensus CensusOfMarks() {
  MarkCensus census;
  census.places = MarkDirectories();
  const std::optional<std::string> locks = ReadWhole("/proc/locks");
  if (!locks) return census;
  const HeldDirectories held(HeldFlocks(*locks));
  for (const std::string& place : census.places) {
    for (const std::string& name : ListNames(place)) {
      const std::string mark = place + "/" + name;
      struct stat info {};
      if (::lstat(mark.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && held.Holds(info)) {
        census.held.push_back(mark);
      }
    }
  }
  return census;
}

}  // namespace vigilor::posix
