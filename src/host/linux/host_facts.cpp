/*
 * Tells which file system a path is on, with its options and warnings, and which dosemu2 marks are
 * held. HostFileSystemOf tries the mount table's answer for a share first and on a hit returns
 * before statfs and the Samba check; otherwise statfs gives the kind, MountOf the details, and
 * SambaConfiguration the shares to compare the path with. That configuration is held in a static,
 * so testparm is started at most once in a process. The two functions for marks both search under
 * the root that MarksRootInUse returns.
 */
#include "host/host_facts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "host/host_paths.h"
#include "host/linux/dosemu_marks.h"
#include "host/linux/mount_table.h"
#include "host/posix/file_service.h"
#include "host/posix/system_calls.h"

namespace vigilor {

using linux_host::MountEntry;
using posix::RetryAfterSignal;

namespace {

// Compares whole components, so /mnt/a holds /mnt/a/x but not /mnt/ab. An empty component, as a
// trailing slash makes, is skipped.
bool Holds(const std::filesystem::path& mountPoint, const std::filesystem::path& path) {
  auto inPath = path.begin();
  for (const auto& part : mountPoint) {
    if (part.empty()) continue;
    if (inPath == path.end() || *inPath != part) return false;
    ++inPath;
  }
  return true;
}

// The innermost mount whose mount point holds the path, on the path's device where the table
// names it (a btrfs subvolume's files report a device of their own).
std::optional<MountEntry> MountOf(const std::string& path, dev_t device) {
  std::error_code error;
  // Links are resolved first because the mount points are compared with the path by name.
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  // Written as the table writes its device field, such as "8:1", so that the two compare as text.
  const std::string deviceText =
      std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  std::ifstream mountInfo("/proc/self/mountinfo");
  std::optional<MountEntry> onDevice;
  std::optional<MountEntry> anyDevice;
  const auto keepInnermost = [](std::optional<MountEntry>& best, const MountEntry& entry) {
    // Both mount points hold the same path, so the longer one lies deeper. At equal length the
    // later line wins, as a later mount covers an earlier one on the same point.
    if (!best || entry.mountPoint.size() >= best->mountPoint.size()) best = entry;
  };
  for (std::string line; std::getline(mountInfo, line);) {
    const std::optional<MountEntry> entry = linux_host::ParseMountLine(line);
    if (!entry || !Holds(entry->mountPoint, real)) continue;
    keepInnermost(anyDevice, *entry);
    if (entry->device == deviceText) keepInnermost(onDevice, *entry);
  }
  return onDevice ? onDevice : anyDevice;
}

// The Samba configuration of this machine as `testparm -s` writes it, read once; empty where
// there is no Samba (no testparm) or it does not answer within a few seconds.
const std::string& SambaConfiguration() {
  static const std::string configuration = [] {
    constexpr double LongestSeconds = 5;
    int output[2];
    // Close-on-exec drops the child's own pipe ends at the exec; the copy that dup2 puts on
    // standard output does not carry the flag and stays open.
    if (::pipe2(output, O_CLOEXEC) != 0) return std::string();
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::dup2(output[1], STDOUT_FILENO);
      ::execlp("testparm", "testparm", "-s", static_cast<char*>(nullptr));
      // Reached only when testparm could not be started. _exit leaves the parent's copied stdio
      // buffers unflushed and runs no exit handlers.
      _exit(127);
    }
    ::close(output[1]);
    std::string text;
    const double deadline = posix::MonotonicNow() + LongestSeconds;
    for (char buffer[4096];;) {
      pollfd ready{output[0], POLLIN, 0};
      const double left = deadline - posix::MonotonicNow();
      // The deadline covers the whole output, not each read. The added millisecond rounds up, so
      // 0.0004 s left waits 1 ms and not 0.
      if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left * 1000) + 1) <= 0) break;
      const ssize_t count =
          RetryAfterSignal([&] { return ::read(output[0], buffer, sizeof buffer); });
      // The end of the output shows as 0 only because the parent has closed its own write end.
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    // A failed fork gives -1, which kill would take as every process it may signal. Where a child
    // exists, the kill keeps waitpid from blocking on one that is still running, and the wait
    // reaps it.
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    return text;
  }();
  return configuration;
}

}  // namespace

std::optional<FileSystemFacts> HostFileSystemOf(const std::string& path) {
  FileSystemFacts facts;
  // A share is told from the mount table alone: a look there could wait on its server.
  if (const std::optional<posix::MountFacts> share = posix::ServedFileSystem(path)) {
    // The table can place a path that does not exist, so the entry itself is checked before any
    // facts are given.
    if (!HostEntryExists(path)) return std::nullopt;
    facts.kind = share->kind;
    facts.type = share->type;
    facts.mountPoint = share->mountPoint;
    facts.options = share->options;
    facts.optionsThatMatter = linux_host::OptionsThatMatter(facts.kind, facts.options);
    facts.warnings = linux_host::ShareWarnings(facts.kind, facts.type, facts.options);
    return facts;
  }
  struct statfs system {};
  struct stat info {};
  if (RetryAfterSignal([&] { return ::statfs(path.c_str(), &system); }) == -1 ||
      RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) {
    return std::nullopt;
  }
  facts.kind = linux_host::KindOfMagic(system.f_type);
  facts.type = linux_host::NameOfMagic(system.f_type);
  if (const std::optional<MountEntry> mount = MountOf(path, info.st_dev)) {
    // The kind stays the one from statfs; only the name, mount point and options come from the
    // table.
    facts.type = mount->type;
    facts.mountPoint = mount->mountPoint;
    facts.options = mount->options;
  }
  // NameOfMagic knows only remote types, so a local one without a mount line ends here: ext4 shows
  // as "type 0xef53".
  if (facts.type.empty()) {
    std::ostringstream magic;
    magic << "type 0x" << std::hex << system.f_type;
    facts.type = magic.str();
  }
  facts.optionsThatMatter = linux_host::OptionsThatMatter(facts.kind, facts.options);
  facts.warnings = linux_host::ShareWarnings(facts.kind, facts.type, facts.options);
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  // When the path cannot be resolved, testparm is not run at all.
  const std::vector<std::string> shares =
      error ? std::vector<std::string>()
            : linux_host::SambaSharesHolding(SambaConfiguration(), real.string());
  if (!shares.empty()) facts.warnings.push_back(linux_host::SambaWarning(shares));
  return facts;
}

MarksSurvey HostMarksSurvey() {
  const linux_host::MarkCensus census = linux_host::CensusOfMarks(linux_host::MarksRootInUse());
  return {true, census.places, census.held};
}

std::vector<std::string> HostHeldMarksOf(const std::string& path) {
  struct stat info {};
  std::vector<std::string> names;
  if (RetryAfterSignal([&] { return ::stat(path.c_str(), &info); }) == -1) return names;
  const linux_host::HeldMarks held =
      linux_host::HeldMarksOf(linux_host::MarksRootInUse(), info.st_dev, info.st_ino);
  // A kind's number is its bit in the set, so the names come out in the order of MarkKind. A path
  // that cannot be looked up has already returned an empty list.
  for (std::size_t kind = 0; kind < linux_host::MarkKindCount; ++kind) {
    if (held.test(kind))
      names.emplace_back(linux_host::MarkSuffix(static_cast<linux_host::MarkKind>(kind)));
  }
  return names;
}

}  // namespace vigilor
