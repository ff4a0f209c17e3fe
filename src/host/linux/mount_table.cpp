/*
 * Reads the mount table, finds the mount a path leads to and tells what its type and options mean
 * for locks and caches. MountFactsKnown walks the path by name and stops at the first remote
 * mount, before touching an entry on it; MountFactsAsked uses statfs on the path and so may wait
 * on a server. Both classify by a fixed table, where a type that is not listed counts as Local.
 * The functions for warnings, options and Samba shares work on text alone and make no system
 * calls.
 */
#include "host/linux/mount_table.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <span>

#include "host/posix/posix_member.h"
#include "host/posix/system_calls.h"

namespace vigilor::linux_host {

using posix::RetryAfterSignal;

namespace {

// mountinfo writes a blank, a tab, a new line and a backslash in a path as "\ooo".
std::string Unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A blank arrives as "\040", octal for 32. The digits are checked before stoi, which would
    // throw on others; the 3 added here and the loop's own step pass all four characters. A
    // backslash without three octal digits after it is kept as it stands.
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

bool HasOption(const std::string& options, std::string_view option) {
  // The commas on both sides make only a whole option match: "soft" is not found in "rw,softerr".
  return ("," + options + ",").find("," + std::string(option) + ",") != std::string::npos;
}

// The value of a "name=value" option, or none.
std::optional<std::string> OptionValue(const std::string& options, std::string_view name) {
  // The comma put in front lets the first option match like the others. In ",rw,vers=4.2" the name
  // is found at 3, so its value starts at 3 + 4 + 2 = 9, past the comma, the name and the equals
  // sign. For the last option find gives npos, and substr then takes all that is left.
  const std::string text = "," + options;
  const std::size_t at = text.find("," + std::string(name) + "=");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + name.size() + 2;
  return text.substr(start, text.find(',', start) - start);
}

struct KnownType {
  std::string_view type;  // a type in the mount table; a trailing '.' takes any subtype
  FileSystemKind kind;
};

// The file systems whose client may cache what another machine writes or stall with its
// server, by their names in the mount table; every other one is local.
constexpr auto RemoteTypes = std::to_array<KnownType>({
    {"nfs", FileSystemKind::Nfs},
    {"nfs4", FileSystemKind::Nfs},
    {"cifs", FileSystemKind::Cifs},
    {"smb3", FileSystemKind::Cifs},
    {"smbfs", FileSystemKind::Cifs},
    {"fuse", FileSystemKind::Fuse},
    {"fuse.", FileSystemKind::Fuse},
    {"fuseblk", FileSystemKind::Fuse},
    {"9p", FileSystemKind::Network},
    {"ceph", FileSystemKind::Network},
    {"afs", FileSystemKind::Network},
    {"glusterfs", FileSystemKind::Network},
    {"lustre", FileSystemKind::Network},
});

// The magic has the type of statfs's own field, whose width differs between architectures. The
// casts in the table let the values with the top bit set into a narrower signed field, where the
// braces would otherwise refuse them.
struct KnownMagic {
  decltype(statfs::f_type) magic;
  std::string_view name;
  FileSystemKind kind;
};

// The same by statfs's f_type.
constexpr auto RemoteMagics = std::to_array<KnownMagic>({
    {NFS_SUPER_MAGIC, "nfs", FileSystemKind::Nfs},
    {SMB_SUPER_MAGIC, "smbfs", FileSystemKind::Cifs},
    {static_cast<decltype(statfs::f_type)>(CIFS_SUPER_MAGIC), "cifs", FileSystemKind::Cifs},
    {static_cast<decltype(statfs::f_type)>(SMB2_SUPER_MAGIC), "smb3", FileSystemKind::Cifs},
    {FUSE_SUPER_MAGIC, "fuse", FileSystemKind::Fuse},
    {V9FS_MAGIC, "9p", FileSystemKind::Network},
    {CEPH_SUPER_MAGIC, "ceph", FileSystemKind::Network},
    {AFS_SUPER_MAGIC, "afs", FileSystemKind::Network},
});

// Null means that the type is not in the table, which KindOfMagic turns into Local and NameOfMagic
// into an empty name.
const KnownMagic* MagicRow(long magic) {
  for (const KnownMagic& row : RemoteMagics) {
    if (static_cast<long>(row.magic) == magic) return &row;
  }
  return nullptr;
}

// Whether the mount point holds the path, component by component.
bool Holds(std::string_view mountPoint, std::string_view path) {
  // The root needs its own case: the test below looks for a slash after the mount point, and in
  // "/home" the root is followed by "h".
  if (mountPoint == "/") return true;
  // "/mnt/a" holds "/mnt/a" and "/mnt/a/x" but not "/mnt/ab". The mount point must come without a
  // trailing slash.
  return path.starts_with(mountPoint) &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The innermost mount that holds the path, by name alone; a later line over the same point
// wins, as the later mount covers the earlier.
const MountEntry* InnermostMount(const std::vector<MountEntry>& mounts, std::string_view path) {
  // The result points into mounts and lives no longer than that vector. It is null when no line
  // holds the path.
  const MountEntry* best = nullptr;
  for (const MountEntry& entry : mounts) {
    if (Holds(entry.mountPoint, path) &&
        (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size())) {
      best = &entry;
    }
  }
  return best;
}

// The components of a path, in order.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  // Empty components are dropped, so "//a/b/" gives "a" and "b". The step past the end makes at
  // larger than the size, which ends the loop.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) parts.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // "/a/b" gives "/a", "/a" gives "/", and the root is its own parent, so a ".." there stays at
  // the root.
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

FileSystemKind KindOfMountType(std::string_view type) {
  for (const KnownType& row : RemoteTypes) {
    // "fuse.sshfs" is taken by the row "fuse.", while the row "fuse" takes only that exact name.
    if (row.type.ends_with('.') ? type.starts_with(row.type) : type == row.type) return row.kind;
  }
  return FileSystemKind::Local;
}

FileSystemKind KindOfMagic(long magic) {
  const KnownMagic* row = MagicRow(magic);
  return row == nullptr ? FileSystemKind::Local : row->kind;
}

std::string_view NameOfMagic(long magic) {
  const KnownMagic* row = MagicRow(magic);
  return row == nullptr ? std::string_view() : row->name;
}

std::vector<MountEntry> ReadMountTable() {
  // Read with the system's own calls: a look made at every open of a run.
  std::vector<MountEntry> mounts;
  const int descriptor =
      RetryAfterSignal([] { return ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); });
  // An empty result can mean a missing table or one that cannot be opened now; MountFactsKnown
  // tells the two apart.
  if (descriptor == -1) return mounts;
  // The text is gathered whole before it is split, since a line may straddle two reads.
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t count =
        RetryAfterSignal([&] { return ::read(descriptor, buffer, sizeof buffer); });
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (std::optional<MountEntry> entry = ParseMountLine(text.substr(at, end - at))) {
      mounts.push_back(std::move(*entry));
    }
    at = end + 1;
  }
  return mounts;
}

// Resolves the path by name, one component at a time, and asks readLink only about entries on
// local mounts. With /home/data a link to /mnt/nas, "/home/data/f" becomes "/mnt/nas/f", and the
// walk returns the remote mount on /mnt/nas as soon as it gets there. When no remote mount is met,
// the result is the local mount of the resolved path.
std::optional<MountEntry> MountOnTheWay(const std::vector<MountEntry>& mounts,
                                        const std::string& path, const LinkReader& readLink) {
  // Links followed at most this often, as the system's own limit on a path's links.
  constexpr int MostLinks = 40;
  int links = 0;
  std::vector<std::string> ahead = Components(path);
  std::string reached = "/";
  std::size_t next = 0;
  while (next < ahead.size()) {
    const std::string part = ahead[next++];
    if (part == ".") continue;
    if (part == "..") {
      // Going up by name is right here because the links in reached have already been replaced by
      // their targets.
      reached = Parent(reached);
      continue;
    }
    const std::string candidate = reached == "/" ? "/" + part : reached + "/" + part;
    const MountEntry* mount = InnermostMount(mounts, candidate);
    if (mount == nullptr) return std::nullopt;
    // This test must stay ahead of readLink: reading an entry on a remote mount could wait on its
    // server.
    if (KindOfMountType(mount->type) != FileSystemKind::Local) return *mount;
    const std::optional<std::string> target = readLink(candidate);
    // After 40 links, each further one is taken as a plain entry, so a loop of links ends instead
    // of growing the path for ever.
    if (!target || ++links > MostLinks) {
      reached = candidate;
      continue;
    }
    // The link's target takes its place, before the rest of the path.
    std::vector<std::string> rest = Components(*target);
    rest.insert(rest.end(), ahead.begin() + static_cast<std::ptrdiff_t>(next), ahead.end());
    ahead = std::move(rest);
    next = 0;
    // A relative target goes on from reached, which is still the link's own directory, since
    // candidate has not been taken over.
    if (target->starts_with('/')) reached = "/";
  }
  const MountEntry* mount = InnermostMount(mounts, reached);
  return mount == nullptr ? std::nullopt : std::optional<MountEntry>(*mount);
}

// From "36 35 0:45 / /mnt/nas rw,noatime shared:1 - nfs4 srv:/x rw,vers=4.2" it takes the device
// "0:45", the mount point "/mnt/nas", the type "nfs4" and the options "rw,noatime,rw,vers=4.2".
std::optional<MountEntry> ParseMountLine(const std::string& line) {
  // The fields are separated by single blanks; split by hand, since the table is read at
  // every open of a run.
  std::vector<std::string_view> words;
  // The words are views into line, so the entry returned at the end copies what it keeps.
  const std::string_view text = line;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  constexpr std::size_t Fixed = 6;  // id, parent, device, root, mount point, mount options
  if (words.size() < Fixed) return std::nullopt;
  // Between the fixed fields and the "-" stand any number of optional fields, even none, so the
  // type has no fixed place and is counted from the separator.
  std::size_t separator = Fixed;
  while (separator < words.size() && words[separator] != "-") ++separator;
  // The type and the source must follow the separator; only the super options may be missing,
  // which leaves a harmless comma at the end of the options.
  if (separator + 2 >= words.size()) return std::nullopt;
  const std::string_view superOptions =
      separator + 3 < words.size() ? words[separator + 3] : std::string_view();
  return MountEntry{std::string(words[2]), Unescaped(words[4]), std::string(words[separator + 1]),
                    std::string(words[5]) + "," + std::string(superOptions)};
}

namespace {

// Longer than the wait's confirmation pause (ten steps of 16 ticks, 8.8 s), a cache may
// answer the look after the pause with the bytes of before.
constexpr int LongestCacheSeconds = 8;

// A number option's value, or none.
std::optional<long> NumberValue(const std::string& options, std::string_view name) {
  const std::optional<std::string> value = OptionValue(options, name);
  // The digits are checked first because stol would throw on an empty value or a word and would
  // take "60s" as 60.
  if (!value || value->empty() || value->find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stol(*value);
}

void NfsWarnings(const std::string& options, std::vector<std::string>& warnings) {
  constexpr std::string_view Unseen = ": locks stay on this machine, a node elsewhere is not seen";
  if (HasOption(options, "nolock")) {
    warnings.push_back("holds unseen: mounted with nolock" + std::string(Unseen) +
                       "; mount without nolock");
  }
  const std::optional<std::string> local = OptionValue(options, "local_lock");
  // Any value other than "none" keeps at least some kind of lock on this machine; an absent option
  // gives no warning.
  if (local && *local != "none") {
    warnings.push_back("holds unseen: mounted with local_lock=" + *local + std::string(Unseen) +
                       "; mount with local_lock=none");
  }
  if (HasOption(options, "nocto")) {
    warnings.push_back(
        "old bytes: mounted with nocto: an open does not ask the server whether the file "
        "changed, so a read may return the bytes of before; mount without nocto");
  }
  // The table shows the attribute cache's times only where they are not the defaults (up to
  // 60 s for a file).
  std::string name = "acregmax";
  // actimeo takes precedence over acregmax: with "acregmax=60,actimeo=1" the value compared is 1,
  // and nothing is warned of.
  std::optional<long> cached = NumberValue(options, name);
  if (NumberValue(options, "actimeo")) {
    name = "actimeo";
    cached = NumberValue(options, name);
  }
  const bool shown = cached.has_value();
  // With neither option shown the default of 60 counts and is over 8, so a plain NFS mount is
  // warned of. A value of 8 passes, and noac silences the warning whatever the times are.
  if (!HasOption(options, "noac") && cached.value_or(60) > LongestCacheSeconds) {
    warnings.push_back("old sizes and names: " + name + "=" + std::to_string(cached.value_or(60)) +
                       (shown ? "" : " (the default)") +
                       " keeps a file's attributes longer than the confirmation pause (8.8 s); "
                       "mount with actimeo=1 (or noac)");
  }
  const std::optional<std::string> lookups = OptionValue(options, "lookupcache");
  // An absent option means the default, so it is warned of just as a written "all" is.
  if (!lookups || *lookups == "all") {
    warnings.push_back(
        "old names: lookupcache=all (the default) remembers that a name was missing, so a "
        "node-status file that the nodes delete and make again may look missing; mount with "
        "lookupcache=positive");
  }
}

void CifsWarnings(const std::string& options, std::vector<std::string>& warnings) {
  if (HasOption(options, "nobrl")) {
    warnings.push_back(
        "holds unseen: mounted with nobrl: byte-range locks are not sent to the server, a node "
        "elsewhere is not seen; mount without nobrl");
  }
  // An absent option compares unequal to any text, so only a written "loose" is warned of.
  if (OptionValue(options, "cache") == "loose") {
    warnings.push_back(
        "old bytes: mounted with cache=loose: reads come from this machine's cache whatever "
        "another machine writes; mount with cache=strict (or cache=none)");
  }
  // Unlike for NFS, an absent actimeo is not warned of here; only a shown value above 8 is.
  const std::optional<long> cached = NumberValue(options, "actimeo");
  if (cached && *cached > LongestCacheSeconds) {
    warnings.push_back("old names and sizes: actimeo=" + std::to_string(*cached) +
                       " keeps a file's attributes longer than the confirmation pause (8.8 s); "
                       "mount with actimeo=1");
  }
}

}  // namespace

// The options are read for NFS and CIFS alone. A FUSE mount gets both its warnings whatever its
// options are, and the types classed as Network get none although they are remote.
std::vector<std::string> ShareWarnings(FileSystemKind kind, const std::string& type,
                                       const std::string& options) {
  std::vector<std::string> warnings;
  switch (kind) {
    case FileSystemKind::Nfs:
      NfsWarnings(options, warnings);
      break;
    case FileSystemKind::Cifs:
      CifsWarnings(options, warnings);
      break;
    case FileSystemKind::Fuse:
      warnings.push_back(
          "holds unseen: " + type +
          " passes no lock or deny mode of a node on the server to this machine (sshfs never "
          "does) and its options do not show in the mount table; run Vigilor where the nodes "
          "run, or share the files by NFS or SMB");
      warnings.push_back(
          "old bytes and a stalled server: " + type +
          " may keep a file's attributes and data in its cache (sshfs: 20 s) and hold its "
          "requests while the server does not answer; for sshfs mount with -o cache=no (or -o "
          "direct_io) and -o ServerAliveInterval=15");
      break;
    case FileSystemKind::Network:
    case FileSystemKind::Local:
      break;
  }
  return warnings;
}

// Gives the names of the shares whose directory holds the path, in the order of the configuration.
// Each "[name]" line sets the section for the lines after it, so a "path = /srv/dos" under "[dos]"
// makes dos the share of /srv/dos/a.dbf.
std::vector<std::string> SambaSharesHolding(std::string_view configuration,
                                            const std::string& path) {
  std::vector<std::string> shares;
  std::string section;
  for (std::size_t at = 0; at < configuration.size();) {
    const std::size_t end = std::min(configuration.find('\n', at), configuration.size());
    std::string_view line = configuration.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with('[') && line.ends_with(']')) {
      section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    // [global] is no share of its own, and a path before the first section has no name to report.
    if (!line.starts_with("path") || section.empty() || section == "global") continue;
    const std::size_t equals = line.find('=');
    // The text before the equals sign may hold only the letters of "path" and blanks, which turns
    // away a longer key that merely begins the same way.
    if (equals == std::string_view::npos ||
        line.substr(0, equals).find_first_not_of("path \t") != std::string_view::npos) {
      continue;
    }
    std::string_view shared = line.substr(equals + 1);
    // A value of blanks alone gives npos, which min turns into the full size; what is left is
    // empty and is skipped below.
    shared.remove_prefix(std::min(shared.find_first_not_of(" \t"), shared.size()));
    while (shared.size() > 1 && shared.back() == '/') shared.remove_suffix(1);
    // A path with substitutions (%U, %H) names no one directory.
    if (shared.empty() || shared.find('%') != std::string_view::npos) continue;
    // The trailing slashes had to go first, because Holds looks for the slash right after the
    // directory: "/srv/dos/" would not hold "/srv/dos/a.dbf".
    if (Holds(shared, path)) shares.push_back(section);
  }
  return shares;
}

std::string SambaWarning(const std::vector<std::string>& shares) {
  std::string names;
  // The shares data and dos are written as "[data], [dos]".
  for (const std::string& share : shares) names += (names.empty() ? "[" : ", [") + share + "]";
  return "holds unseen: Samba on this machine shares the file (" + names +
         "): its clients' deny modes stay inside Samba and are not seen here (their byte-range "
         "locks are, with posix locking = yes); run Vigilor on a client of the share, where the "
         "server refuses a conflicting open itself";
}

// The result follows the order of these lists, not that of the mount table: "nolock,vers=3" is
// shown as "vers=3,nolock". For kinds other than NFS and CIFS the list stays empty, and so does
// the result.
std::string OptionsThatMatter(FileSystemKind kind, const std::string& options) {
  static constexpr std::string_view NfsOptions[] = {
      "vers", "hard",    "soft",     "nolock",   "local_lock", "nocto",
      "noac", "actimeo", "acregmin", "acregmax", "lookupcache"};
  static constexpr std::string_view CifsOptions[] = {"vers", "cache", "actimeo", "nobrl",
                                                     "nolease"};
  std::span<const std::string_view> names;
  if (kind == FileSystemKind::Nfs) names = NfsOptions;
  if (kind == FileSystemKind::Cifs) names = CifsOptions;
  std::string shown;
  for (const std::string_view name : names) {
    std::string option;
    // An option is looked for as a bare word first and then with a value, so "hard" and "vers=4.2"
    // both come out as the table writes them.
    if (HasOption(options, name)) {
      option = std::string(name);
    } else if (const std::optional<std::string> value = OptionValue(options, name)) {
      option = std::string(name) + "=" + *value;
    }
    if (!option.empty() && ("," + shown + ",").find("," + option + ",") == std::string::npos) {
      shown += (shown.empty() ? "" : ",") + option;
    }
  }
  return shown;
}

}  // namespace vigilor::linux_host

namespace vigilor::posix {

using linux_host::KindOfMagic;
using linux_host::KindOfMountType;
using linux_host::MountEntry;
using linux_host::NameOfMagic;

namespace {

// A link's target, read only for an entry that is a link.
std::optional<std::string> LinkTarget(const std::string& path) {
  struct stat info {};
  // lstat looks at the entry itself, where stat would follow the link and report on its target.
  if (RetryAfterSignal([&] { return ::lstat(path.c_str(), &info); }) == -1 ||
      !S_ISLNK(info.st_mode)) {
    return std::nullopt;
  }
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0) return std::nullopt;
  // readlink writes no closing zero, so its count alone tells where the target ends.
  target.resize(static_cast<std::size_t>(length));
  return target;
}

}  // namespace

// No value means that the table is missing or that none of its lines holds the path. Empty facts
// mean that the table is there but gave no entries.
std::optional<MountFacts> MountFactsKnown(const std::string& path) {
  const std::vector<MountEntry> mounts = linux_host::ReadMountTable();
  if (mounts.empty()) {
    // Only a system without the table is asked; a table that cannot be read now (no
    // descriptor left) leaves the call to the program, which meets the same failure.
    if (::access("/proc/self/mountinfo", F_OK) != 0 && errno == ENOENT) return std::nullopt;
    return MountFacts{};
  }
  const std::optional<MountEntry> mount = linux_host::MountOnTheWay(mounts, path, LinkTarget);
  if (!mount) return std::nullopt;
  return MountFacts{KindOfMountType(mount->type), mount->type, mount->mountPoint, mount->options};
}

// Climbs to the nearest parent that exists, so a file yet to be created in /a/b is answered by
// /a/b. Any failure other than a missing name or a component that is no directory gives empty
// facts at once.
MountFacts MountFactsAsked(const std::string& path) {
  struct statfs system {};
  std::string looked = path;
  while (RetryAfterSignal([&] { return ::statfs(looked.c_str(), &system); }) == -1) {
    if ((errno != ENOENT && errno != ENOTDIR) || looked == "/") return {};
    // Each turn shortens the path until it is "/", where the test above ends the loop.
    looked = linux_host::Parent(looked);
  }
  // statfs tells neither the mount point nor the options, so both stay empty.
  return MountFacts{KindOfMagic(system.f_type), std::string(NameOfMagic(system.f_type)), {}, {}};
}

void CloseDescriptorsFrom(int lowest) {
#if defined(SYS_close_range)
  // One call closes everything from lowest up, lowest included. A kernel that does not know it
  // returns an error, and the loop below does the work.
  if (::syscall(SYS_close_range, lowest, ~0U, 0) == 0) return;
#endif
  // sysconf answers -1 when there is no fixed limit, and 1024 then bounds the loop. Closing a
  // number that is not open merely fails, so the results are ignored.
  const long highest = ::sysconf(_SC_OPEN_MAX);
  for (long descriptor = lowest; descriptor < (highest > 0 ? highest : 1024); ++descriptor) {
    ::close(static_cast<int>(descriptor));
  }
}

}  // namespace vigilor::posix
