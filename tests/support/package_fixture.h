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
#include <vector>

#include "config/config_records.h"
#include "config/package_text_layout.h"
#include "platform/conversions.h"
#include "platform/dos_path.h"
#include "support/scratch_directory.h"

namespace vigilor::testing {

// The settings of Tolvane.opt that the program reads; every other byte is zero.
struct OptionsSpec {
  std::string versionTag = "v1.0 ";
  std::int16_t toneFrequency = 1000;
  bool soundEnabled = true;
  std::int16_t setting23 = 0;
};

// The 285-byte options record for the settings.
inline std::string OptionsBytes(const OptionsSpec& spec = {}) {
  std::string bytes(OptionsRecordLength, '\0');
  bytes.replace(0, std::min<std::size_t>(spec.versionTag.size(), 5), spec.versionTag.substr(0, 5));
  const auto put = [&bytes](int offset, std::int16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  put(23, spec.setting23);
  put(25, spec.toneFrequency);
  if (spec.soundEnabled) bytes[283] = static_cast<char>(0x40);
  return bytes;
}

// One 87-byte record per node directory: NodeDir at offset 4, 50 characters blank-filled, the
// other bytes blank too.
inline std::string NodeConfigBytes(const std::vector<std::string>& nodeDirs) {
  std::string bytes;
  for (const auto& nodeDir : nodeDirs) {
    std::string record(NodeConfigRecordLength, ' ');
    record.replace(4, std::min<std::size_t>(nodeDir.size(), 50), nodeDir.substr(0, 50));
    bytes += record;
  }
  return bytes;
}

// The package text file that the project ships, as built into the build tree.
// Where the fixture trees are host paths (POSIX), names keep their case and "/" joins them, and
// drive letters map through TOLVANE_DRIVES; where they are DOS paths (Windows), the program
// upper-cases them, joins with a backslash, and drive letters are the system's own.
inline bool TreesAreHostPaths() {
  return IsHostPath(std::filesystem::temp_directory_path().string());
}
// A name of the fixture tree as the program shows it.
inline std::string AsShown(const std::string& name) {
  return IsHostPath(name) ? name : UpperCase(name);
}
// A directory of the fixture tree as the program names it, ready for a file name.
inline std::string AsDirectory(const std::string& directory) {
  return IsHostPath(directory) ? directory + "/" : UpperCase(directory) + "\\";
}

inline std::filesystem::path ShippedPackageTextPath() {
  return std::filesystem::path(VIGILOR_TOOLS_DIR).parent_path() / "data" / "Tolvane.dat";
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PackageFixture {
 public:
  PackageFixture() : root_(MakeScratchDirectory()) {}
  ~PackageFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  PackageFixture(const PackageFixture&) = delete;
  PackageFixture& operator=(const PackageFixture&) = delete;

  // The directory, without a trailing "/".
  std::string Dir() const { return root_.string(); }
  // A file or directory name inside the tree ("sub/Tolvane.opt" works too).
  std::string Path(const std::string& name) const { return (root_ / name).string(); }

  // A directory inside the tree (parents too); returns its path.
  std::string MakeDirectory(const std::string& name) const {
    std::filesystem::create_directories(root_ / name);
    return Path(name);
  }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    const auto path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  std::string ReadFile(const std::string& name) const { return ReadWholeFile(root_ / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(root_ / name); }

  void WriteOptions(const OptionsSpec& spec = {}, const std::string& name = "Tolvane.opt") const {
    WriteFile(name, OptionsBytes(spec));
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
    WriteFile(name, BuildPackageTextImage(slots));
  }

  void WriteExe(const std::string& name = "Tolvane.exe") const { WriteFile(name, ""); }

  // A configured package: the options as given, one node record, the shipped text file.
  void WriteConfiguredPackage(const OptionsSpec& spec = {},
                              const std::vector<std::string>& nodeDirs = {"C:\\PCB\\NODE1"},
                              const std::string& subdirectory = "") const {
    const std::string prefix = subdirectory.empty() ? "" : subdirectory + "/";
    WriteOptions(spec, prefix + "Tolvane.opt");
    WriteNodeConfig(nodeDirs, prefix + "Tolvane.cfg");
    WriteShippedText(prefix + "Tolvane.dat");
  }

 private:
  std::filesystem::path root_;
};

}  // namespace vigilor::testing
