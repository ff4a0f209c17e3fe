// A scratch directory tree on the real file system, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/scratch_directory.h"

namespace vigilor::testing {

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TempTree {
 public:
  TempTree() : root_(MakeScratchDirectory()) {}
  ~TempTree() {
    // Directories a test made read-only are opened up again so that everything goes.
    std::error_code ignored;
    MakeWritable(root_);
    for (std::filesystem::recursive_directory_iterator it(root_, ignored), end;
         !ignored && it != end; it.increment(ignored)) {
      if (it->is_directory(ignored)) MakeWritable(it->path());
    }
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
  std::string Read(const std::string& relative) const { return ReadWholeFile(root_ / relative); }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(root_ / relative);
  }

  // Writes the bytes to the file, creating the directories on the way.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return Path(relative);
  }

 private:
  static void MakeWritable(const std::filesystem::path& directory) {
    std::error_code ignored;
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }

  std::filesystem::path root_;
};

}  // namespace vigilor::testing
