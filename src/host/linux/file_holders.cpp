/*
 * Turns a share-byte lock or a list of held marks into FileHolder records naming the processes
 * behind them. For marks, each directory is listed for LCK.. names, the pids in those names are
 * split by a signal-0 probe into running and ended, and the running ones gather their marks in one
 * map keyed by pid. Command names are read last, once per pid, so a process that ends in between
 * is still listed but with an empty name. The mark directories are only listed here, never
 * changed.
 */
#include "host/linux/file_holders.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <map>
#include <memory>

#include "host/posix/system_calls.h"

namespace vigilor::linux_host {

using posix::RetryAfterSignal;

namespace {

constexpr std::string_view ClaimerPrefix = "LCK..";
// /proc/PID/comm holds at most 15 bytes and a line end.
constexpr std::size_t CommandRoom = 64;

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Whether the process exists (signal 0 sends nothing; another user's answers EPERM). A number
// past any pid names none.
bool IsRunning(long pid) {
  // The range is checked before the cast, since a pid_t can be narrower than a long: 4294967297
  // would become 1. Zero and negative numbers must not reach kill either, where they address
  // process groups.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::optional<long> ClaimerPid(std::string_view entryName) {
  if (!entryName.starts_with(ClaimerPrefix)) return std::nullopt;
  entryName.remove_prefix(ClaimerPrefix.size());
  // "4242_aB3dEf" gives "4242"; a name without an underscore is taken whole.
  const std::string_view digits = entryName.substr(0, entryName.find('_'));
  long pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // from_chars stops at the first character that is no digit, so "42x" is refused by the test on
  // end and an overflowing number by the error. The result is above 0, which leaves 0 free as
  // MarkHolders' key for unclaimed marks.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
      digits.front() == '-' || digits.front() == '+' || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

std::vector<long> ClaimersOf(const std::string& markDirectory) {
  std::vector<long> pids;
  const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(markDirectory.c_str()));
  if (!directory) return pids;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (const std::optional<long> pid = ClaimerPid(entry->d_name)) pids.push_back(*pid);
  }
  // unique drops only neighbours, so the sort must come first: LCK..42_a and LCK..42_b give a
  // single 42.
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

std::string CommandNameOf(long pid, const std::string& proc) {
  const std::string path = proc + "/" + std::to_string(pid) + "/comm";
  const int file = RetryAfterSignal([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (file < 0) return {};
  std::array<char, CommandRoom> bytes{};
  const ssize_t count = RetryAfterSignal([&] { return ::read(file, bytes.data(), bytes.size()); });
  ::close(file);
  if (count <= 0) return {};
  std::string name(bytes.data(), static_cast<std::size_t>(count));
  if (name.ends_with('\n')) name.pop_back();
  return name;
}

FileHolder HolderOfShareByteLock(const struct flock& found) {
  FileHolder holder;
  holder.denyRead = found.l_type == F_WRLCK;
  if (found.l_pid == -1) {
    holder.kind = HoldKind::OpenDescriptionLock;
    return holder;
  }
  holder.kind = HoldKind::ClassicLock;
  // A holder outside this process's PID namespace shows as 0.
  if (found.l_pid > 0) {
    holder.pid = found.l_pid;
    holder.command = CommandNameOf(holder.pid);
  }
  return holder;
}

FileHolders MarkHolders(const std::vector<HeldMark>& held) {
  std::vector<const HeldMark*> inOrder;
  for (const HeldMark& mark : held) inOrder.push_back(&mark);
  // The pointers are sorted, not the marks, so held must stay unchanged while they are in use.
  // This order is what puts each holder's suffixes in the order of MarkKind.
  std::stable_sort(inOrder.begin(), inOrder.end(),
                   [](const HeldMark* a, const HeldMark* b) { return a->kind < b->kind; });
  std::map<long, FileHolder> byPid;  // 0: the marks no live process's LCK.. file claims
  std::size_t ended = 0;
  for (const HeldMark* mark : inOrder) {
    std::vector<long> pids = ClaimersOf(mark->directory);
    // A claimer that has ended (dosemu2 killed) leaves its file behind: it is counted, not named.
    const auto gone = std::stable_partition(pids.begin(), pids.end(), IsRunning);
    // Counted per mark directory: one ended process that left a file in two marks adds 2.
    ended += static_cast<std::size_t>(pids.end() - gone);
    pids.erase(gone, pids.end());
    if (pids.empty()) pids.push_back(0);
    for (const long pid : pids) {
      std::vector<std::string>& marks = byPid[pid].marks;
      const std::string suffix(MarkSuffix(mark->kind));
      // Two held marks of the same kind show one suffix.
      if (std::find(marks.begin(), marks.end(), suffix) == marks.end()) marks.push_back(suffix);
    }
  }
  FileHolders holders;
  for (auto& [pid, holder] : byPid) {
    holder.kind = HoldKind::DosemuMark;
    holder.pid = pid;
    if (pid > 0) holder.command = CommandNameOf(pid);
    holders.push_back(std::move(holder));
  }
  // The unclaimed marks last: the named processes are the ones to look at first.
  if (!holders.empty() && holders.front().pid == 0) {
    std::rotate(holders.begin(), holders.begin() + 1, holders.end());
  }
  if (ended > 0) {
    FileHolder claims;
    claims.kind = HoldKind::EndedClaims;
    claims.count = ended;
    holders.push_back(std::move(claims));
  }
  return holders;
}

}  // namespace vigilor::linux_host
