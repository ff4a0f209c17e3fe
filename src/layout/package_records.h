// The fixed-size records of the package files that the package's other programs write and
// Vigilor only reads: the 285-byte options record (Tolvane.opt) and the 87-byte node
// configuration record (Tolvane.cfg). Offsets count from 0; integers are 16-bit little-endian,
// signed. Beside each field, in backticks, the name the package's own description gives it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vigilor {

// Tolvane.opt: one record, the whole file.
inline constexpr int OptionsRecordLength = 285;

// Where the options record's fields lie. Bytes 5-22 and 27-282 are options of the other
// programs, read without change.
namespace OptionsLayout {
inline constexpr int VersionTagOffset = 0;  // `VersionTag`
inline constexpr int VersionTagLength = 5;
// The tag of a configured package: four characters and a blank.
inline constexpr std::string_view ConfiguredVersionTag = "v1.0 ";
// `Setting23`: a setting of the other programs that must be positive; the configuration test
// mends 0 or less to 5 in memory.
inline constexpr int PositiveSettingOffset = 23;
inline constexpr int ToneFrequencyOffset = 25;  // `ToneFrequency`: the attention tone in Hz
// Flags are numbered from the most significant bit: flag 1 is mask 0x80 of the first byte,
// flag 9 mask 0x80 of the second.
inline constexpr int FlagsOneToEightOffset = 283;    // `OptionFlagsA`
inline constexpr int FlagsNineToElevenOffset = 284;  // `OptionFlagsB`: masks 0x80, 0x40, 0x20
inline constexpr std::uint8_t SoundFlagMask = 0x40;  // flag 2, which gives `SoundEnabled`
}  // namespace OptionsLayout

// Tolvane.cfg: one record per node, record n at byte 87 x (n - 1), no header.
inline constexpr int NodeConfigRecordLength = 87;

// Where the node configuration record's one field lies; the other bytes belong to the other
// programs.
namespace NodeConfigLayout {
// `NodeDir`: the node's PCBoard directory, blank-filled, without a trailing backslash.
inline constexpr int NodeDirOffset = 4;
inline constexpr int NodeDirLength = 50;
}  // namespace NodeConfigLayout

struct OptionsRecord {
  std::array<std::uint8_t, OptionsRecordLength> bytes{};

  std::string VersionTag() const {
    return Text(OptionsLayout::VersionTagOffset, OptionsLayout::VersionTagLength);
  }
  std::int16_t PositiveSetting() const { return Word(OptionsLayout::PositiveSettingOffset); }
  void SetPositiveSetting(std::int16_t value) {
    SetWord(OptionsLayout::PositiveSettingOffset, value);
  }
  std::int16_t ToneFrequency() const { return Word(OptionsLayout::ToneFrequencyOffset); }
  bool SoundFlag() const {
    return (bytes[OptionsLayout::FlagsOneToEightOffset] & OptionsLayout::SoundFlagMask) != 0;
  }

  void Assign(std::string_view data);  // missing bytes are zero

 private:
  std::string Text(int offset, int width) const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, width);
  }
  std::int16_t Word(int offset) const {
    return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  void SetWord(int offset, std::int16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }
};

struct NodeConfigRecord {
  // All blank until a wait operation has read the watched node's record.
  std::array<std::uint8_t, NodeConfigRecordLength> bytes = Blank();

  std::string NodeDir() const {
    return std::string(
        reinterpret_cast<const char*>(bytes.data()) + NodeConfigLayout::NodeDirOffset,
        NodeConfigLayout::NodeDirLength);
  }
  void BlankNodeDir() {
    const auto start = bytes.begin() + NodeConfigLayout::NodeDirOffset;
    std::fill(start, start + NodeConfigLayout::NodeDirLength, ' ');
  }
  void Assign(std::string_view data);  // missing bytes are zero

 private:
  static std::array<std::uint8_t, NodeConfigRecordLength> Blank() {
    std::array<std::uint8_t, NodeConfigRecordLength> blank{};
    blank.fill(' ');
    return blank;
  }
};

}  // namespace vigilor
