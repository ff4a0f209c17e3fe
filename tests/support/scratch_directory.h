// A new, empty directory of the test's own under the system's temporary directory. The name is
// short, so that paths into it stay within the DOS name limits on a host where they are DOS
// paths.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "dos/dos_path.h"

namespace vigilor::testing {

inline std::filesystem::path MakeScratchDirectory() {
  static std::mt19937_64 generator{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "vt" + std::to_string(generator() % 1000000);
    // create_directory makes it only when no such entry exists: no two tests share one.
    if (std::filesystem::create_directory(base / name)) return base / name;
  }
  throw std::runtime_error("no scratch directory could be made in " + base.string());
}

// Whether the fixture trees are host paths (POSIX: drive letters map through TOLVANE_DRIVES) or
// DOS paths (Windows: drive letters are the system's own).
inline bool TreesAreHostPaths() {
  return IsHostPath(std::filesystem::temp_directory_path().string());
}

}  // namespace vigilor::testing
