// The bytes of the package's fixed-size records, built from the few settings the program reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/package_records.h"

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
  std::string bytes(OptionsRecordLength, '\0');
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
    std::string record(NodeConfigRecordLength, ' ');
    record.replace(4, std::min<std::size_t>(nodeDir.size(), 50), nodeDir.substr(0, 50));
    bytes += record;
  }
  return bytes;
}

}  // namespace vigilor::testing
