#include "host/linux/dosemu_marks.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/linux/file_holders.h"
#include "host/posix/system_calls.h"

namespace vigilor::linux_host {

using posix::RetryAfterSignal;

namespace {

constexpr std::string_view UserPlacePrefix = "dosemu2_";  // <root>/dosemu2_<uid>/dosemu2_sh/
constexpr std::string_view MarkPlace = "dosemu2_sh";  // and, before mid-2024, <root>/dosemu2_sh/

struct Suffix {
  std::string_view text;
  MarkKind kind;
};
constexpr auto Suffixes = std::to_array<Suffix>({
    {".compat", MarkKind::Compat},
    {".noncompat", MarkKind::NonCompat},
    {".denyR", MarkKind::DenyRead},
    {".denyW", MarkKind::DenyWrite},
    {".R", MarkKind::Read},
    {".W", MarkKind::Write},
});
static_assert(Suffixes.size() == MarkKindCount);

bool Has(HeldMarks held, MarkKind kind) {
  return held.test(static_cast<std::size_t>(kind));
}

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  explicit operator bool() const { return descriptor_ >= 0; }
  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "fe:00" in /proc/locks (hex), "254:0" in mountinfo (decimal).
std::optional<DeviceNumber> ParseDevice(std::string_view field, int base) {
  const std::size_t colon = field.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major = ParseNumber<unsigned>(field.substr(0, colon), base);
  const auto minor = ParseNumber<unsigned>(field.substr(colon + 1), base);
  if (!major || !minor) return std::nullopt;
  return DeviceNumber{*major, *minor};
}

// "fe:00:247066": the device, then the inode in decimal.
std::optional<LockedObject> ParseObject(std::string_view field) {
  const std::size_t last = field.rfind(':');
  if (last == std::string_view::npos) return std::nullopt;
  const auto device = ParseDevice(field.substr(0, last), 16);
  const auto inode = ParseNumber<std::uint64_t>(field.substr(last + 1), 10);
  if (!device || !inode) return std::nullopt;
  return LockedObject{*device, *inode};
}

// The first count words of a line, separated by blanks.
template <std::size_t Count>
std::array<std::string_view, Count> FirstWords(std::string_view line) {
  std::array<std::string_view, Count> words{};
  std::size_t at = 0;
  for (std::string_view& word : words) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    word = line.substr(start, end - start);
    at = end;
  }
  return words;
}

LockedObject ObjectOf(const struct stat& info) {
  return {{::major(info.st_dev), ::minor(info.st_dev)}, static_cast<std::uint64_t>(info.st_ino)};
}

// Feeds each line of a /proc file to look until it answers false (it has seen enough). The
// kernel hands out a page or so per read and walks its list from the start at each one, so
// the reads are as large as it allows and stop as soon as nothing more is needed. False when
// the file cannot be read.
template <typename Look>
bool ReadLines(const char* path, Look look) {
  const Descriptor file(RetryAfterSignal([&] { return ::open(path, O_RDONLY | O_CLOEXEC); }));
  if (!file) return false;
  constexpr std::size_t Chunk = std::size_t{256} * 1024;
  const std::unique_ptr<char[]> chunk(new char[Chunk]);
  std::string pending;
  for (;;) {
    const ssize_t count = RetryAfterSignal([&] { return ::read(file.Get(), chunk.get(), Chunk); });
    if (count < 0) return false;
    if (count == 0) {
      if (!pending.empty()) look(std::string_view(pending));
      return true;
    }
    pending.append(chunk.get(), static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (std::size_t end = 0; (end = pending.find('\n', at)) != std::string::npos; at = end + 1) {
      if (!look(std::string_view(pending).substr(at, end - at))) return true;
    }
    pending.erase(0, at);
  }
}

// The answer of openat2 for a marked path: its file, none, or that the kernel has no openat2.
struct Openat2Answer {
  bool missing = false;
  std::optional<LockedObject> file;
};

Openat2Answer OpenWithoutMagicLinks(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  const Descriptor file(static_cast<int>(RetryAfterSignal(
      [&] { return ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how); })));
  // A sandbox that filters system calls it does not know may answer EPERM instead.
  if (!file) return {errno == ENOSYS || errno == EPERM, std::nullopt};
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return {};
  return {false, ObjectOf(info)};
}

bool OnProc(int descriptor) {
  struct statfs info {};
  return ::fstatfs(descriptor, &info) != 0 || info.f_type == PROC_SUPER_MAGIC;
}

void PushComponents(std::vector<std::string>& pending, std::string_view path) {
  std::vector<std::string> components;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) components.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  pending.insert(pending.end(), components.rbegin(), components.rend());
}

std::optional<std::string> LinkTarget(int link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// A marked path followed one name at a time, its symbolic links by hand, refusing any step on
// /proc: without openat2 there is no other way to keep out its magic links.
std::optional<LockedObject> OpenAvoidingProc(const std::string& path) {
  constexpr int MaxLinks = 40;
  const auto openRoot = [] { return Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); };
  if (!path.starts_with('/')) return std::nullopt;
  std::vector<std::string> pending;
  PushComponents(pending, path);
  Descriptor at = openRoot();
  int links = 0;
  while (at && !pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == ".") continue;
    Descriptor next(::openat(at.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!next || ::fstat(next.Get(), &info) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode)) {
      const std::optional<std::string> target = LinkTarget(next.Get());
      if (++links > MaxLinks || !target) return std::nullopt;
      if (target->starts_with('/')) at = openRoot();
      PushComponents(pending, *target);
      continue;
    }
    if (OnProc(next.Get())) return std::nullopt;
    at = std::move(next);
  }
  struct stat info {};
  if (!at || ::fstat(at.Get(), &info) != 0) return std::nullopt;
  return ObjectOf(info);
}

// The file a marked path names, with openat2 while the kernel has it.
std::optional<LockedObject> ResolveMarkedPath(const std::string& path) {
  static std::atomic<bool> noOpenat2{false};
  if (!noOpenat2.load(std::memory_order_relaxed)) {
    const Openat2Answer answer = OpenWithoutMagicLinks(path);
    if (!answer.missing) return answer.file;
    noOpenat2.store(true, std::memory_order_relaxed);
  }
  return OpenAvoidingProc(path);
}

// Visits each entry of a directory (visit(directory's descriptor, name, d_type), the name's
// data ending in a NUL); false when it cannot be opened. Every open of a file lists the marks'
// places: the entries are read into a buffer on the stack, with no allocation and no call beyond
// the open, the reads and the close.
template <class Visit>
bool ForEachEntry(const std::string& path, Visit&& visit) {
  const int directory = RetryAfterSignal(
      [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
  if (directory == -1) return false;
  alignas(dirent64) char buffer[8192];
  for (;;) {
    const ssize_t length =
        RetryAfterSignal([&] { return ::getdents64(directory, buffer, sizeof buffer); });
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") visit(directory, name, entry->d_type);
    }
  }
  ::close(directory);
  return true;
}

// The place under root that dosemu2 shares between its users.
std::string SharedPlace(const std::string& root) {
  return root + "/" + std::string(MarkPlace);
}

// Adds the users' places under root to places; false when root cannot be listed.
bool AddUserPlaces(const std::string& root, std::vector<std::string>& places) {
  return ForEachEntry(root, [&](int, std::string_view name, unsigned char) {
    if (name.starts_with(UserPlacePrefix) && name != MarkPlace) {
      places.push_back(root + "/" + std::string(name) + "/" + std::string(MarkPlace));
    }
  });
}

std::vector<std::string> MarkPlaces(const std::string& root) {
  std::vector<std::string> places{SharedPlace(root)};
  AddUserPlaces(root, places);
  return places;
}

// A mark's name read: its kind and the host path it names ("\" made "/" again).
struct MarkName {
  MarkKind kind;
  std::string path;
};

std::optional<MarkName> ReadMarkName(std::string_view name) {
  if (!name.starts_with('\\')) return std::nullopt;
  for (const Suffix& suffix : Suffixes) {
    if (!name.ends_with(suffix.text)) continue;
    std::string path(name.substr(0, name.size() - suffix.text.size()));
    std::replace(path.begin(), path.end(), '\\', '/');
    return MarkName{suffix.kind, std::move(path)};
  }
  return std::nullopt;
}

// A mark directory that names the opened file, held or stale.
struct MarkOfFile {
  MarkKind kind;
  LockedObject directory;  // as stat gives it
  std::string path;
};

// The marks of the file in the places, from their listings; each marked path is followed once,
// since the several marks of one open share it.
std::vector<MarkOfFile> MarksOfFile(const std::vector<std::string>& places,
                                    const LockedObject& file) {
  std::vector<MarkOfFile> marks;
  std::unordered_map<std::string, bool> namesFile;
  for (const std::string& place : places) {
    ForEachEntry(place, [&](int directory, std::string_view name, unsigned char type) {
      if (type != DT_DIR && type != DT_UNKNOWN) return;
      std::optional<MarkName> mark = ReadMarkName(name);
      if (!mark) return;
      auto known = namesFile.find(mark->path);
      if (known == namesFile.end()) {
        const bool names = ResolveMarkedPath(mark->path) == file;
        known = namesFile.emplace(std::move(mark->path), names).first;
      }
      struct stat info {};
      if (!known->second || ::fstatat(directory, name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(info.st_mode)) {
        return;
      }
      marks.push_back({mark->kind, ObjectOf(info), place + "/" + std::string(name)});
    });
  }
  return marks;
}

// The device of the superblock that a path is on, from its mount's entry in mountinfo.
std::optional<DeviceNumber> SuperblockDevice(const std::string& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0 ||
      (info.stx_mask & STATX_MNT_ID) == 0) {
    return std::nullopt;
  }
  std::optional<DeviceNumber> device;
  ReadLines("/proc/self/mountinfo", [&](std::string_view line) {
    device = MountDevice(line, info.stx_mnt_id);
    return !device;
  });
  return device;
}

// Whether a process has the directory open: one of its descriptors is that directory (by
// stat's device, which tells the subvolumes apart). False when its descriptors cannot be seen.
bool HasOpen(long pid, const LockedObject& directory) {
  bool found = false;
  ForEachEntry(
      "/proc/" + std::to_string(pid) + "/fd", [&](int fds, std::string_view name, unsigned char) {
        struct stat info {};
        if (!found && ::fstatat(fds, name.data(), &info, 0) == 0 && S_ISDIR(info.st_mode)) {
          found = ObjectOf(info) == directory;
        }
      });
  return found;
}

// Whether a mark that /proc/locks does not show held under stat's device is held under its
// superblock's: a file system that gives each subvolume a device of its own (btrfs) shows the
// superblock's there. Only ever with the mark's own inode, and only for anonymous devices.
// That device and inode name a file of any subvolume, so such a lock holds the mark only when
// its process is one of the mark's own: one that its LCK.. files name, or one that has the
// mark's directory open (dosemu2's file service holds the lock for the process it serves).
bool HeldUnderSuperblock(const MarkOfFile& mark, const std::vector<SharedFlock>& sameInode) {
  if (sameInode.empty()) return false;
  const std::optional<DeviceNumber> superblock = SuperblockDevice(mark.path);
  if (!superblock || *superblock == mark.directory.device) return false;
  std::optional<std::vector<long>> claimers;
  return std::any_of(sameInode.begin(), sameInode.end(), [&](const SharedFlock& lock) {
    if (lock.object.device != *superblock || lock.pid <= 0) return false;
    if (!claimers) claimers = ClaimersOf(mark.path);
    return std::binary_search(claimers->begin(), claimers->end(), lock.pid) ||
           HasOpen(lock.pid, mark.directory);
  });
}

// Which of the marks some process holds, from one pass over /proc/locks that ends once every
// mark is known held. None when /proc/locks cannot be read.
std::optional<std::vector<bool>> HeldOnes(const std::vector<MarkOfFile>& marks) {
  std::vector<bool> held(marks.size(), false);
  std::vector<std::vector<SharedFlock>> sameInode(marks.size());
  std::size_t left = marks.size();
  const bool read = ReadLines("/proc/locks", [&](std::string_view line) {
    const std::optional<SharedFlock> lock = SharedFlockOf(line);
    if (!lock) return true;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const LockedObject& directory = marks[i].directory;
      if (held[i] || lock->object.inode != directory.inode) continue;
      if (lock->object.device == directory.device) {
        held[i] = true;
        --left;
      } else if (lock->object.device.major == 0 && directory.device.major == 0) {
        sameInode[i].push_back(*lock);
      }
    }
    return left > 0;
  });
  if (!read) return std::nullopt;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (!held[i]) held[i] = HeldUnderSuperblock(marks[i], sameInode[i]);
  }
  return held;
}

std::string& RootInUse() {
  static std::string root(DosemuMarksRoot);
  return root;
}

}  // namespace

std::optional<SharedFlock> SharedFlockOf(std::string_view line) {
  // "1: FLOCK  ADVISORY  READ 19279 fe:00:247066 0 EOF"; a waiter has "->" after the number.
  const auto words = FirstWords<6>(line);
  if (words[1] != "FLOCK" || words[3] != "READ") return std::nullopt;
  const std::optional<LockedObject> object = ParseObject(words[5]);
  if (!object) return std::nullopt;
  return SharedFlock{*object, ParseNumber<long>(words[4], 10).value_or(0)};
}

std::optional<DeviceNumber> MountDevice(std::string_view mountInfo, std::uint64_t mountId) {
  // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": id, parent, device.
  while (!mountInfo.empty()) {
    const std::size_t end = std::min(mountInfo.find('\n'), mountInfo.size());
    const auto words = FirstWords<3>(mountInfo.substr(0, end));
    mountInfo.remove_prefix(std::min(end + 1, mountInfo.size()));
    if (ParseNumber<std::uint64_t>(words[0], 10) == mountId) return ParseDevice(words[2], 10);
  }
  return std::nullopt;
}

std::optional<LockedObject> FileOfMarkedPath(const std::string& path, MarkResolution resolution) {
  if (resolution == MarkResolution::AvoidingProc) return OpenAvoidingProc(path);
  return OpenWithoutMagicLinks(path).file;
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
  // DOS 7's rule, which dosemu2 keeps: a compatibility-mode holder lets in an open that only
  // reads and denies no reading, as long as the holder does not write.
  const bool compatRefuses =
      Has(held, MarkKind::Compat) && (writes || deniesReading || Has(held, MarkKind::Write));
  return compatRefuses || (reads && Has(held, MarkKind::DenyRead)) ||
         (writes && Has(held, MarkKind::DenyWrite)) ||
         (deniesReading && Has(held, MarkKind::Read)) ||
         (deniesWriting && Has(held, MarkKind::Write));
}

std::vector<HeldMark> HeldMarkDirectoriesOf(const std::string& root, dev_t device, ino_t inode) {
  const LockedObject file{{::major(device), ::minor(device)}, static_cast<std::uint64_t>(inode)};
  std::vector<std::string> places;
  // Where the root itself is not there, no place below it is: the open looks no further.
  if (!AddUserPlaces(root, places) && (errno == ENOENT || errno == ENOTDIR)) return {};
  places.insert(places.begin(), SharedPlace(root));
  std::vector<MarkOfFile> marks = MarksOfFile(places, file);
  std::vector<HeldMark> held;
  if (marks.empty()) return held;
  const std::optional<std::vector<bool>> holds = HeldOnes(marks);
  if (!holds) return held;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if ((*holds)[i]) held.push_back({marks[i].kind, std::move(marks[i].path)});
  }
  return held;
}

HeldMarks KindsOf(const std::vector<HeldMark>& marks) {
  HeldMarks held;
  for (const HeldMark& mark : marks) held.set(static_cast<std::size_t>(mark.kind));
  return held;
}

HeldMarks HeldMarksOf(const std::string& root, dev_t device, ino_t inode) {
  return KindsOf(HeldMarkDirectoriesOf(root, device, inode));
}

std::string UseMarksRoot(std::string root) {
  return std::exchange(RootInUse(), std::move(root));
}

const std::string& MarksRootInUse() {
  return RootInUse();
}

std::string_view MarkSuffix(MarkKind kind) {
  for (const Suffix& suffix : Suffixes) {
    if (suffix.kind == kind) return suffix.text;
  }
  return {};
}

MarkCensus CensusOfMarks(const std::string& root) {
  MarkCensus census;
  census.places = MarkPlaces(root);
  std::vector<MarkOfFile> marks;
  for (const std::string& place : census.places) {
    ForEachEntry(place, [&](int directory, std::string_view name, unsigned char) {
      const std::optional<MarkName> mark = ReadMarkName(name);
      struct stat info {};
      if (!mark || ::fstatat(directory, name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(info.st_mode)) {
        return;
      }
      marks.push_back({mark->kind, ObjectOf(info), place + "/" + std::string(name)});
    });
  }
  const std::optional<std::vector<bool>> holds = marks.empty() ? std::nullopt : HeldOnes(marks);
  for (std::size_t i = 0; holds && i < marks.size(); ++i) {
    if ((*holds)[i]) census.held.push_back(marks[i].path);
  }
  return census;
}

}  // namespace vigilor::linux_host
