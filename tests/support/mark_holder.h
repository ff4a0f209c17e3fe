// A second process that marks an open of a file the way dosemu2 does, until it is released:
// for each part of the open a directory made with mkdtemp, an LCK..<pid>_<x> file in it held
// with LOCK_EX, the directory renamed into place under its mark's name (the file's host path
// with every / written as \, and the part's suffix), then opened O_DIRECTORY and held with
// LOCK_SH. Released, it takes its marks away as dosemu2 does on close; abandoned, it dies and
// leaves them stale, as a dosemu2 that crashed does.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/holding_process.h"
#include "support/marks_root.h"
#include "support/private_mounts.h"
#include "support/temp_tree.h"

namespace vigilor::testing {

// Where dosemu2 keeps its marks, under a root that stands for /tmp: a place of its own,
// <root>/dosemu2_<name>/dosemu2_sh/ (from mid-2024), or the older <root>/dosemu2_sh/. Made
// in-process, the root is a tree of the test's own (or one it names), which the program's
// opens look under while the place lives; an end-to-end test gives the /tmp of its private
// mount namespace, where the built program looks. Nothing is made under the machine's /tmp.
class MarkPlace {
 public:
  enum class Kind { PerUser, Older };

  explicit MarkPlace(Kind kind) : MarkPlace(kind, std::string()) {}
  MarkPlace(Kind kind, const PrivateTmp& privateTmp) : MarkPlace(kind, std::string("/tmp")) {
    if (!privateTmp.Entered()) throw std::runtime_error("the machine's /tmp is not for tests");
  }
  // A place under root, a directory of the test's own (its own tree when root is empty).
  MarkPlace(Kind kind, std::string root)
      : ownRoot_(root.empty() ? std::make_unique<TempTree>() : nullptr),
        root_(root.empty() ? ownRoot_->Root().string() : std::move(root)),
        dir_(root_ + (kind == Kind::PerUser
                          ? "/dosemu2_vigilortest" + std::to_string(counter_++) + "/dosemu2_sh"
                          : "/dosemu2_sh")) {
    std::filesystem::create_directories(dir_);
    chmod(dir_.c_str(), 01777);
    previousRoot_ = UseMarksRoot(root_);
  }
  ~MarkPlace() { UseMarksRoot(previousRoot_); }
  MarkPlace(const MarkPlace&) = delete;
  MarkPlace& operator=(const MarkPlace&) = delete;

  const std::string& Root() const { return root_; }
  const std::string& Dir() const { return dir_; }

 private:
  static inline int counter_ = 0;
  std::unique_ptr<TempTree> ownRoot_;  // removed whole with the place
  std::string root_;
  std::string dir_;
  std::string previousRoot_;
};

// The mark of a file's open part: the path as the emulator spelled it, \ for /, and the suffix.
inline std::string MarkName(const std::string& spelledPath, const std::string& suffix) {
  std::string name = spelledPath + suffix;
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The parts of the opens the tests need, as dosemu2 marks them.
namespace MarkParts {
// Read and write, deny read: how a program that guards a file's updates opens it.
inline const std::vector<std::string> ReadWriteDenyRead{"", ".noncompat", ".denyR", ".R", ".W"};
// Read only, deny write: how a node holds a file that others may read.
inline const std::vector<std::string> ReadDenyWrite{"", ".noncompat", ".denyW", ".R"};
}  // namespace MarkParts

class MarkHolder {
 public:
  // Whose pid the LCK.. files name: the holder's own, or (as when dosemu2's file service holds
  // the locks for the process it serves) its parent's, the holder keeping the directories open.
  enum class Claim { Own, ByParent };
  // lock is LOCK_SH for a hold; LOCK_EX is how another dosemu2 tests a mark (for an instant).
  MarkHolder(const MarkPlace& place, const std::string& spelledPath,
             const std::vector<std::string>& suffixes, int lock = LOCK_SH,
             const std::string& command = {}, Claim claim = Claim::Own)
      : MarkHolder(place, std::vector<std::string>{spelledPath}, suffixes, lock, command, claim) {}
  // The opens of many files at once, each with the same parts.
  MarkHolder(const MarkPlace& place, const std::vector<std::string>& spelledPaths,
             const std::vector<std::string>& suffixes, int lock = LOCK_SH,
             const std::string& command = {}, Claim claim = Claim::Own)
      : marks_(MarkPaths(place, spelledPaths, suffixes)),
        lock_(lock),
        claim_(claim),
        process_([&] { return HoldAll(place.Dir()); }, [this] { TakeAway(); },
                 "the marks of " + spelledPaths.front(), command) {}
  // Stale marks go with the test too.
  ~MarkHolder() {
    Release();
    TakeAway();
  }
  MarkHolder(const MarkHolder&) = delete;
  MarkHolder& operator=(const MarkHolder&) = delete;

  // The file is closed: the marks go, and with the holder its locks.
  void Release() { process_.Release(); }
  // The holder dies: its locks go, its marks stay behind, stale.
  void Abandon() { process_.Kill(); }
  const std::vector<std::string>& Marks() const { return marks_; }
  pid_t Pid() const { return process_.Pid(); }

 private:
  static std::vector<std::string> MarkPaths(const MarkPlace& place,
                                            const std::vector<std::string>& spelledPaths,
                                            const std::vector<std::string>& suffixes) {
    std::vector<std::string> marks;
    for (const std::string& path : spelledPaths) {
      for (const std::string& suffix : suffixes) {
        marks.push_back(place.Dir() + "/" + MarkName(path, suffix));
      }
    }
    return marks;
  }
  bool HoldAll(const std::string& placeDir) const {
    for (const std::string& mark : marks_) {
      std::string made = placeDir + "/markXXXXXX";
      if (mkdtemp(made.data()) == nullptr) return false;
      const pid_t claimer = claim_ == Claim::Own ? getpid() : getppid();
      const std::string lockFile =
          made + "/LCK.." + std::to_string(claimer) + "_" + made.substr(made.size() - 6);
      const int lock = open(lockFile.c_str(), O_CREAT | O_RDWR, 0644);
      if (lock < 0 || flock(lock, LOCK_EX) != 0) return false;
      if (rename(made.c_str(), mark.c_str()) != 0) return false;
      const int directory = open(mark.c_str(), O_RDONLY | O_DIRECTORY);
      if (directory < 0 || flock(directory, lock_) != 0) return false;
    }
    return true;
  }
  void TakeAway() const {
    std::error_code ignored;
    for (const std::string& mark : marks_) std::filesystem::remove_all(mark, ignored);
  }

  std::vector<std::string> marks_;
  int lock_;
  Claim claim_;
  HoldingProcess process_;
};

// A new file in directory with the given inode number, on a file system that numbers its
// inodes anew for each mount (tmpfs): files are made until one has it. Empty when none does.
inline std::string MakeFileOfInode(const std::string& directory, ino_t inode) {
  for (int i = 0; i < 10000; ++i) {
    const std::string path = directory + "/f" + std::to_string(i);
    const int made = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (made >= 0) close(made);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_ino == inode) return path;
  }
  return "";
}

// A second process that holds a shared flock on a file that has nothing to do with dosemu2.
class FlockHolder {
 public:
  explicit FlockHolder(const std::string& path)
      : process_(
            [&] {
              const int descriptor = open(path.c_str(), O_RDONLY);
              return descriptor >= 0 && flock(descriptor, LOCK_SH) == 0;
            },
            [] {}, "a flock on " + path) {}

 private:
  HoldingProcess process_;
};

// A stale mark of a file (its holder died, the mark stayed) and, from a process that has
// nothing to do with dosemu2, a shared flock on a new file in directory with the mark's inode
// number: directory is on a file system that numbers its inodes anew (another tmpfs, another
// btrfs subvolume), so that the lock can be mistaken for a hold of the mark.
class StaleMarkBesideAFlockOfItsInode {
 public:
  StaleMarkBesideAFlockOfItsInode(const MarkPlace& place, const std::string& file,
                                  const std::string& directory)
      : stale_(place, file, {".denyR"}), unrelated_(Colliding(stale_, directory)) {}

 private:
  static std::string Colliding(MarkHolder& stale, const std::string& directory) {
    stale.Abandon();
    struct stat mark {};
    if (stat(stale.Marks().front().c_str(), &mark) != 0) throw std::runtime_error("no mark");
    const std::string colliding = MakeFileOfInode(directory, mark.st_ino);
    if (colliding.empty()) {
      throw std::runtime_error("no file of inode " + std::to_string(mark.st_ino) + " in " +
                               directory);
    }
    return colliding;
  }
  MarkHolder stale_;
  FlockHolder unrelated_;
};

// What the marks hold now: each path under them with its inode and change time, so that any
// creation, removal, rename or change shows.
inline std::map<std::string, std::pair<ino_t, std::int64_t>> MarksSnapshot(
    const MarkHolder& holder) {
  std::map<std::string, std::pair<ino_t, std::int64_t>> seen;
  const auto look = [&](const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return;
    seen[path] = {info.st_ino, info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec};
  };
  for (const std::string& mark : holder.Marks()) {
    look(mark);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mark, ignored)) {
      look(entry.path());
    }
  }
  return seen;
}

// The lines of /proc/locks for the locks a process holds or waits for by its pid (flock and
// classic locks; open file description locks show no pid).
inline std::vector<std::string> LocksOf(pid_t pid) {
  std::vector<std::string> found;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, type, advisory, kind, owner;
    words >> number >> type;
    if (type == "->") words >> type;
    words >> advisory >> kind >> owner;
    if (owner == std::to_string(pid)) found.push_back(line);
  }
  return found;
}

}  // namespace vigilor::testing
