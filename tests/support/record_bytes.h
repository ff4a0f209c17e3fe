// The bytes of the package files, built from the few settings the program reads. The offsets
// and lengths are written out here, not taken from the program's layouts, so that a fault in
// those shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vigilor::testing {

// The settings of Tolvane.opt that the program reads; every other byte is zero.
struct OptionsFields {
  std::string versionTag = "v1.0 ";
  std::int16_t toneFrequency = 1000;
  bool soundEnabled = true;
  std::int16_t positiveSetting = 0;
};

// The 285-byte options record for the settings.
inline std::string OptionsBytes(const OptionsFields& fields = {}) {
  std::string bytes(285, '\0');
  bytes.replace(0, std::min<std::size_t>(fields.versionTag.size(), 5),
                fields.versionTag.substr(0, 5));
  const auto put = [&bytes](int offset, std::int16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  put(23, fields.positiveSetting);
  put(25, fields.toneFrequency);
  if (fields.soundEnabled) bytes[283] = static_cast<char>(0x40);
  return bytes;
}

// One 87-byte record per node directory: NodeDir at offset 4, 50 characters blank-filled, the
// other bytes blank too.
inline std::string NodeConfigBytes(const std::vector<std::string>& nodeDirs) {
  std::string bytes;
  for (const auto& nodeDir : nodeDirs) {
    std::string record(87, ' ');
    record.replace(4, std::min<std::size_t>(nodeDir.size(), 50), nodeDir.substr(0, 50));
    bytes += record;
  }
  return bytes;
}

// Tolvane.dat: line slot L is the 70 bytes from offset 70 x L - 1; every slot up to the highest
// given is present, blank-filled, and so are the 69 bytes before slot 1.
inline std::string PackageTextBytes(const std::map<int, std::string>& slots) {
  const int lastSlot = slots.empty() ? 0 : slots.rbegin()->first;
  std::string bytes(static_cast<std::size_t>(69 + 70 * lastSlot), ' ');
  for (const auto& [line, text] : slots) {
    if (line < 1) continue;
    bytes.replace(static_cast<std::size_t>(70 * line - 1), std::min<std::size_t>(text.size(), 70),
                  text.substr(0, 70));
  }
  return bytes;
}

}  // namespace vigilor::testing
