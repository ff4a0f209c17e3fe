// What the fuzz targets share: the input cut into lines, one package and BBS tree per process,
// and the program's operations run in-process on the fake host, where any exit code or
// run-time error is a proper ending and only a crash, a sanitizer report, a hang or a broken
// check is a finding. An input pays only for the work it decides: the tree is made once, an
// input rewrites one file of it, and only what a run may leave behind (an error log) is reset.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/environment.h"
#include "dos/run_time_error.h"
#include "dos/run_time_services.h"
#include "layout/package_records.h"
#include "state/program_state.h"
#include "support/bbs_fixture.h"
#include "support/fake_host.h"
#include "support/marks_root.h"
#include "support/package_fixture.h"
#include "support/temp_tree.h"

namespace vigilor::fuzzing {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The pieces between line feeds, at most maxPieces: the last one holds the rest.
inline std::vector<std::string> Lines(std::string_view text, std::size_t maxPieces) {
  std::vector<std::string> pieces;
  pieces.reserve(maxPieces);
  while (pieces.size() + 1 < maxPieces) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    pieces.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  pieces.emplace_back(text);
  return pieces;
}

// A property the target checks does not hold: stop with the input kept as a crash.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

// The run-time errors that a host's answer to a file operation can become: the numbers the
// mapping of host errors gives, and the device I/O error of an answer it does not know. Any
// other number from a file operation is a fault.
inline bool IsHostFileError(int errorNumber) {
  namespace E = ErrorNumbers;
  for (const int allowed :
       {E::OutOfMemory, E::DiskFull, E::DeviceIoError, E::BadFileName, E::TooManyFiles,
        E::DeviceUnavailable, E::PermissionDenied, E::PathFileAccessError, E::PathNotFound}) {
    if (errorNumber == allowed) return true;
  }
  return false;
}

// A package in drive C's root (TOLVANE=C:\, TOLVANE_DRIVES maps C to the tree's root, which is
// also the working directory) and ten configured nodes in C:\PCB\NODE<n>, each pcboard.dat
// naming the shared status file C:\PCB\USERNET. Nodes 1-5 are up, 6-10 down. The names are
// spelled as the program spells them, so that the case-blind lookup (the dos_path target's)
// finds each at its first look. A target rewrites one file with its input before every run and
// leaves the others alone; the tree's directories are watched, so that a write to any other
// file, or to that one, is seen without reading them.
class FuzzTree {
 public:
  static constexpr int Nodes = 10;
  static constexpr const char* StatusFile = "PCB/USERNET.XXX";
  static constexpr std::string_view ErrorLog = "TOLVANE.ERR";

  static FuzzTree& Get() {
    static FuzzTree tree;
    return tree;
  }
  FuzzTree(const FuzzTree&) = delete;
  FuzzTree& operator=(const FuzzTree&) = delete;
  ~FuzzTree() {
    for (const auto& [name, input] : inputs_) ::close(input.descriptor);
    for (const Log& log : logs_) ::close(log.descriptor);
    ::close(watch_);
  }

  const std::string& Root() const { return root_; }
  std::vector<std::string> Environment() const {
    return {"TOLVANE=C:\\", "TOLVANE_DRIVES=C=" + Root()};
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  static std::string NodeDir(int node) { return "PCB/NODE" + std::to_string(node); }
  static std::string BbsConfig(int node) { return NodeDir(node) + "/pcboard.dat"; }
  // The node's directory as Tolvane.cfg names it.
  static std::string DosNodeDir(int node) { return "C:\\PCB\\NODE" + std::to_string(node); }

  // The input as the file's whole content, in place, through a descriptor kept open for the
  // process; what the write itself reports is no finding. The file is cut only when the input
  // is shorter than the last one: the cut, even to the same length, is a change of the inode
  // that a disk's file system records.
  void Write(const std::string& name, std::string_view bytes) {
    Input& input = inputs_[name];
    if (input.descriptor == -1) {
      input.descriptor = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      struct stat info {};
      if (input.descriptor == -1 || ::fstat(input.descriptor, &info) != 0) {
        Finding("the tree's file could not be written");
      }
      input.length = static_cast<std::size_t>(info.st_size);
    }
    const bool whole = ::pwrite(input.descriptor, bytes.data(), bytes.size(), 0) ==
                           static_cast<ssize_t>(bytes.size()) &&
                       (bytes.size() >= input.length ||
                        ::ftruncate(input.descriptor, static_cast<off_t>(bytes.size())) == 0);
    if (!whole) Finding("the tree's file could not be written");
    input.length = bytes.size();
    AllChanges();
  }
  // Since the input was written, nothing in the tree changed but the error logs: those the
  // tree holds are cut back to their earlier entry, any other is removed.
  void ExpectUnchanged() {
    std::vector<std::string> changed = AllChanges();
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const std::string& path : changed) {
      if (!path.ends_with(ErrorLog)) Finding("the program wrote a file it only reads");
      const auto log = std::find_if(logs_.begin(), logs_.end(),
                                    [&](const Log& kept) { return kept.path == path; });
      if (log == logs_.end()) {
        ::unlink(path.c_str());
      } else if (::ftruncate(log->descriptor, EarlierEntry.size()) != 0) {
        Finding("an error log could not be cut back");
      }
    }
    if (!changed.empty()) AllChanges();  // the resets' own
  }

 private:
  FuzzTree()
      : status_(package_.Path(StatusFile), Nodes, 128),
        root_(package_.Dir()),
        watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    std::vector<std::string> nodeDirs;
    for (int node = 1; node <= Nodes; ++node) {
      nodeDirs.push_back(DosNodeDir(node));
      package_.WriteFile(BbsConfig(node), testing::BbsConfigText("C:\\PCB\\USERNET"));
      status_.SetNode(node, node <= 5, node <= 5 ? ' ' : '\0');
    }
    package_.WriteConfiguredPackage({}, nodeDirs);
    package_.WriteExe();
    // An error log with one earlier entry where a run's log lands (the working directory, the
    // node directories), as on a BBS that has logged before: a run appends to a file that is
    // there, which is cut back after each input, so that every input finds the same tree. A
    // file cut to a length of its own, unlike one emptied, is not flushed to the disk when it
    // is next closed.
    KeepLog(Path(std::string(ErrorLog)));
    for (int node = 1; node <= Nodes; ++node)
      KeepLog(Path(NodeDir(node) + "/" + std::string(ErrorLog)));
    // The runs work in drive C's root, as a node would: names without a drive, and the error
    // log of a run that has no node directory yet, stay inside the tree.
    std::filesystem::current_path(root_);
    // dosemu2's marks are looked for in a place of the process's own that is not there: no
    // input decides anything of them, so each open makes its look and finds no mark at once,
    // without listing what other programs keep in /tmp and without taking up their marks.
    testing::UseMarksRoot(marks_.Path("none"));
    if (watch_ == -1) Finding("the tree cannot be watched");
    Watch(root_);
    Watch(Path("PCB"));
    for (int node = 1; node <= Nodes; ++node) Watch(Path(NodeDir(node)));
  }

  void Watch(const std::string& directory) {
    constexpr std::uint32_t Changing =
        IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    const int handle = ::inotify_add_watch(watch_, directory.c_str(), Changing);
    if (handle == -1) Finding("the tree cannot be watched");
    watched_.emplace_back(handle, directory);
  }

  void KeepLog(std::string path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor == -1 || ::write(descriptor, EarlierEntry.data(), EarlierEntry.size()) !=
                                static_cast<ssize_t>(EarlierEntry.size())) {
      Finding("an error log could not be made");
    }
    logs_.push_back({std::move(path), descriptor});
  }

  // Every path that changed since the last look, until the tree is quiet.
  std::vector<std::string> AllChanges() const {
    std::vector<std::string> paths;
    while (!ReadChanges(paths)) {
    }
    return paths;
  }

  // Adds the paths that changed since the last look; true when that look saw every change
  // (the read left room for one more event, or found none).
  bool ReadChanges(std::vector<std::string>& paths) const {
    alignas(inotify_event) char buffer[4096];
    const ssize_t length = ::read(watch_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      for (const auto& [handle, directory] : watched_) {
        if (handle == event->wd) paths.push_back(directory + "/" + event->name);
      }
      if (event->mask & IN_Q_OVERFLOW) paths.emplace_back("(too many changes)");
    }
    return length < 0 ||
           static_cast<std::size_t>(length) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
  }

  // A file that inputs are written to.
  struct Input {
    int descriptor = -1;
    std::size_t length = 0;
  };

  testing::PackageFixture package_;
  testing::TempTree marks_;
  testing::NodeStatusFile status_;
  std::string root_;
  int watch_;
  std::vector<std::pair<int, std::string>> watched_;
  // An error log of the tree, and the descriptor that cuts it back.
  struct Log {
    std::string path;
    int descriptor;
  };
  static constexpr std::string_view EarlierEntry = "An earlier run's entry\r\n";
  std::vector<Log> logs_;
  std::map<std::string, Input, std::less<>> inputs_;
};

// One program on the fake host, working in the tree's root (drive C's), its windows and mouse
// set up as start-up leaves them.
class FuzzProgram {
 public:
  explicit FuzzProgram(std::vector<std::string> environment,
                       std::vector<std::string> arguments = {})
      : services(host, vigilor::Environment(std::move(environment)), std::move(arguments)),
        state(services) {
    state.mouse.ResetMouse();
    state.windows.InitWindows();
  }
  // The tree's environment, no arguments.
  FuzzProgram() : FuzzProgram(FuzzTree::Get().Environment()) {}

  // Runs an operation to its end: it may return, end the program or raise a run-time error.
  template <class Operation>
  void Run(Operation&& operation) {
    try {
      operation();
    } catch (const ProgramExit&) {
    } catch (const RunTimeError&) {
    }
  }

  testing::FakeHost host;
  RunTimeServices services;
  ProgramState state;
};

// For a wait that starts past the read of its node's record: the state holds the node
// directory as that read of the tree's Tolvane.cfg leaves it, so that an error log lands in the
// node's directory, as a real wait's does.
inline void HoldNodeRecord(ProgramState& state, int node) {
  const std::string directory = FuzzTree::DosNodeDir(node);
  std::copy(directory.begin(), directory.end(),
            state.nodeConfig.bytes.begin() + NodeConfigLayout::NodeDirOffset);
}

// Keys of the work already done, for a target whose costly part depends on a small part of its
// input alone: the first input with a key does that work, the others skip it. Bounded, so that
// a long campaign does not grow without end; the set starts afresh when full.
template <class Key, class Set>
bool FirstTime(Set& done, Key&& key) {
  constexpr std::size_t Limit = 1 << 16;
  if (done.size() >= Limit) done.clear();
  return done.insert(std::forward<Key>(key)).second;
}

// Whether a run's keyboard holds a key from its start. A window's "Press a key" prompt makes the
// same passes for every input unless a key answers it, so the runs that wait on no node have
// one pressed at once (a wait would end on it).
enum class Prompts { Waited, Answered };

// The file of the tree holds the input while the operations run, each on a program of its own;
// none of them may write that file or any other of the tree.
template <class... Operations>
void RunOnFile(Prompts prompts, const std::string& name, std::string_view bytes,
               Operations&&... operations) {
  FuzzTree& tree = FuzzTree::Get();
  tree.Write(name, bytes);
  (
      [&] {
        FuzzProgram program;
        if (prompts == Prompts::Answered) program.host.ScheduleInput(program.host.Now(), "\r");
        program.Run([&] { operations(program.state); });
      }(),
      ...);
  tree.ExpectUnchanged();
}

}  // namespace vigilor::fuzzing
