// A package tree in a fresh temporary directory: Tolvane.opt, Tolvane.cfg, Tolvane.dat and
// Tolvane.exe built from a few settings (or raw bytes), under names in any case. The tree is
// removed when the fixture goes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "support/record_bytes.h"
#include "support/temp_tree.h"

namespace vigilor::testing {

// Where the fixture trees are host paths (POSIX, TreesAreHostPaths), names keep their case and
// "/" joins them; where they are DOS paths (Windows), the program upper-cases them and joins
// with a backslash.
// A name of the fixture tree as the program shows it.
inline std::string AsShown(const std::string& name) {
  return IsHostPath(name) ? name : UpperCase(name);
}
// A directory of the fixture tree as the program names it, ready for a file name.
inline std::string AsDirectory(const std::string& directory) {
  return IsHostPath(directory) ? directory + "/" : UpperCase(directory) + "\\";
}

// The package text file that the project ships, as built into the build tree.
inline std::filesystem::path ShippedPackageTextPath() {
  return std::filesystem::path(VIGILOR_TOOLS_DIR).parent_path() / "data" / "Tolvane.dat";
}

class PackageFixture {
 public:
  // The directory, without a trailing "/".
  std::string Dir() const { return tree_.Root().string(); }
  // A file or directory name inside the tree ("sub/Tolvane.opt" works too).
  std::string Path(const std::string& name) const { return tree_.Path(name); }
  // A directory inside the tree (parents too); returns its path.
  std::string MakeDirectory(const std::string& name) const { return tree_.MakeDirectory(name); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    tree_.Write(name, bytes);
  }
  std::string ReadFile(const std::string& name) const { return tree_.Read(name); }
  bool Exists(const std::string& name) const { return tree_.Exists(name); }

  void WriteOptions(const OptionsFields& fields = {},
                    const std::string& name = "Tolvane.opt") const {
    WriteFile(name, OptionsBytes(fields));
  }
  // An options file of the given length: the record's bytes, cut or padded with zeros.
  void WriteOptionsOfLength(int length, const std::string& name = "Tolvane.opt") const {
    std::string bytes = OptionsBytes();
    bytes.resize(static_cast<std::size_t>(length), '\0');
    WriteFile(name, bytes);
  }

  void WriteNodeConfig(const std::vector<std::string>& nodeDirs,
                       const std::string& name = "Tolvane.cfg") const {
    WriteFile(name, NodeConfigBytes(nodeDirs));
  }
  // A node configuration file of the given length, records of blanks.
  void WriteNodeConfigOfLength(int length, const std::string& name = "Tolvane.cfg") const {
    WriteFile(name, std::string(static_cast<std::size_t>(length), ' '));
  }

  void WriteShippedText(const std::string& name = "Tolvane.dat") const {
    WriteFile(name, ReadWholeFile(ShippedPackageTextPath()));
  }
  void WriteText(const std::map<int, std::string>& slots,
                 const std::string& name = "Tolvane.dat") const {
    WriteFile(name, PackageTextBytes(slots));
  }

  void WriteExe(const std::string& name = "Tolvane.exe") const { WriteFile(name, ""); }

  // A configured package: the options as given, one node record, the shipped text file.
  void WriteConfiguredPackage(const OptionsFields& fields = {},
                              const std::vector<std::string>& nodeDirs = {"C:\\PCB\\NODE1"},
                              const std::string& subdirectory = "") const {
    const std::string prefix = subdirectory.empty() ? "" : subdirectory + "/";
    WriteOptions(fields, prefix + "Tolvane.opt");
    WriteNodeConfig(nodeDirs, prefix + "Tolvane.cfg");
    WriteShippedText(prefix + "Tolvane.dat");
  }

 private:
  TempTree tree_;
};

// Every file of a tree with its bytes and modification time, to show that nothing was written.
using TreeImage = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;

inline TreeImage ImageOf(const PackageFixture& tree) {
  TreeImage image;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Dir())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), tree.Dir()).string();
    image[name] = {tree.ReadFile(name), entry.last_write_time()};
  }
  return image;
}

}  // namespace vigilor::testing
