#include "host/host_facts.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "host/linux/dosemu_marks.h"
#include "host/posix/system_calls.h"

namespace vigilor {

using posix::RetryAfterSignal;

namespace {

struct KnownFileSystem {
  decltype(statfs::f_type) magic;
  std::string_view name;
  FileSystemKind kind;
};

// The file systems whose locks may live elsewhere than on this machine, by statfs's f_type;
// every other one is local.
constexpr auto RemoteFileSystems = std::to_array<KnownFileSystem>({
    {NFS_SUPER_MAGIC, "nfs", FileSystemKind::Nfs},
    {SMB_SUPER_MAGIC, "smbfs", FileSystemKind::Cifs},
    {static_cast<decltype(statfs::f_type)>(CIFS_SUPER_MAGIC), "cifs", FileSystemKind::Cifs},
    {static_cast<decltype(statfs::f_type)>(SMB2_SUPER_MAGIC), "smb3", FileSystemKind::Cifs},
    {FUSE_SUPER_MAGIC, "fuse", FileSystemKind::Fuse},
    {V9FS_MAGIC, "9p", FileSystemKind::Network},
});

// One line of /proc/self/mountinfo, the fields the check reads.
struct MountEntry {
  std::string device;  // "major:minor"
  std::string mountPoint;
  std::string type;
  std::string options;  // the mount's own and the file system's, joined
};

// mountinfo writes a blank, a tab, a new line and a backslash in a path as "\ooo".
std::string Unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string_view digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        plain += static_cast<char>(std::stoi(std::string(digits), nullptr, 8));
        i += 3;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

// "36 35 98:0 /root /mnt rw,noatime master:1 - ext4 /dev/sda1 rw,errors=continue"
std::optional<MountEntry> ParseMountLine(const std::string& line) {
  std::istringstream words(line);
  std::string id, parent, device, root, mountPoint, mountOptions, word;
  if (!(words >> id >> parent >> device >> root >> mountPoint >> mountOptions)) return std::nullopt;
  while (words >> word && word != "-") {
  }
  std::string type, source, superOptions;
  if (!(words >> type >> source)) return std::nullopt;
  words >> superOptions;
  return MountEntry{device, Unescaped(mountPoint), type, mountOptions + "," + superOptions};
}

bool Holds(const std::filesystem::path& mountPoint, const std::filesystem::path& path) {
  auto inPath = path.begin();
  for (const auto& part : mountPoint) {
    if (part.empty()) continue;
    if (inPath == path.end() || *inPath != part) return false;
    ++inPath;
  }
  return true;
}

// The innermost mount on the path's device whose mount point holds the path.
std::optional<MountEntry> MountOf(const std::string& path, dev_t device) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  const std::string deviceText =
      std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  std::ifstream mountInfo("/proc/self/mountinfo");
  std::optional<MountEntry> best;
  for (std::string line; std::getline(mountInfo, line);) {
    std::optional<MountEntry> entry = ParseMountLine(line);
    if (!entry || entry->device != deviceText || !Holds(entry->mountPoint, real)) continue;
    if (!best || entry->mountPoint.size() >= best->mountPoint.size()) best = std::move(entry);
  }
  return best;
}

bool HasOption(const std::string& options, std::string_view option) {
  return ("," + options + ",").find("," + std::string(option) + ",") != std::string::npos;
}

// The value of a "name=value" option, or none.
std::optional<std::string> OptionValue(const std::string& options, std::string_view name) {
  const std::string text = "," + options;
  const std::size_t at = text.find("," + std::string(name) + "=");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + name.size() + 2;
  return text.substr(start, text.find(',', start) - start);
}

std::string HoldsUnseen(FileSystemKind kind, const std::string& options) {
  if (kind == FileSystemKind::Nfs) {
    if (HasOption(options, "nolock")) {
      return "mounted with nolock: locks stay on this machine, a node elsewhere is not seen";
    }
    const std::optional<std::string> local = OptionValue(options, "local_lock");
    if (local && *local != "none") {
      return "mounted with local_lock=" + *local +
             ": locks stay on this machine, a node elsewhere is not seen";
    }
  }
  if (kind == FileSystemKind::Cifs && HasOption(options, "nobrl")) {
    return "mounted with nobrl: byte-range locks are not sent to the server, a node elsewhere "
           "is not seen";
  }
  return {};
}

}  // namespace

std::optional<FileSystemFacts> HostFileSystemOf(const std::string& path) {
  struct statfs system {};
  struct stat info {};
  if (RetryAfterSignal([&] { return ::statfs(path.c_str(), &system); }) == -1 ||
      RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) {
    return std::nullopt;
  }
  FileSystemFacts facts;
  facts.kind = FileSystemKind::Local;
  for (const KnownFileSystem& known : RemoteFileSystems) {
    if (known.magic == system.f_type) {
      facts.kind = known.kind;
      facts.type = known.name;
    }
  }
  if (const std::optional<MountEntry> mount = MountOf(path, info.st_dev)) {
    facts.type = mount->type;
    facts.mountPoint = mount->mountPoint;
    facts.options = mount->options;
  }
  if (facts.type.empty()) {
    std::ostringstream magic;
    magic << "type 0x" << std::hex << system.f_type;
    facts.type = magic.str();
  }
  facts.holdsUnseen = HoldsUnseen(facts.kind, facts.options);
  return facts;
}

MarksSurvey HostMarksSurvey() {
  const posix::MarkCensus census = posix::CensusOfMarks();
  return {true, census.places, census.held};
}

std::vector<std::string> HostHeldMarksOf(const std::string& path) {
  struct stat info {};
  std::vector<std::string> names;
  if (RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) return names;
  const posix::HeldMarks held = posix::HeldMarksOf(info.st_dev, info.st_ino);
  for (std::size_t kind = 0; kind < posix::MarkKindCount; ++kind) {
    if (held.test(kind)) names.emplace_back(posix::MarkSuffix(static_cast<posix::MarkKind>(kind)));
  }
  return names;
}

}  // namespace vigilor
