// The fixed-size records of the package files: the 285-byte options record and the 87-byte
// node configuration record. Integers are 16-bit little-endian, signed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vigilor {

inline constexpr int OptionsRecordLength = 285;
inline constexpr int NodeConfigRecordLength = 87;

struct OptionsRecord {
  std::array<std::uint8_t, OptionsRecordLength> bytes{};

  std::string VersionTag() const { return Text(0, 5); }
  std::int16_t Setting23() const { return Word(23); }
  void SetSetting23(std::int16_t value) { SetWord(23, value); }
  std::int16_t ToneFrequency() const { return Word(25); }
  std::uint8_t OptionFlagsA() const { return bytes[283]; }
  std::uint8_t OptionFlagsB() const { return bytes[284]; }
  // Flag 2 of the first flag byte (mask 0x40).
  bool SoundFlag() const { return (bytes[283] & 0x40) != 0; }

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

  // The node's PCBoard directory: 50 characters at offset 4, blank-filled.
  std::string NodeDir() const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + 4, 50);
  }
  void BlankNodeDir() { std::fill(bytes.begin() + 4, bytes.begin() + 54, ' '); }
  void Assign(std::string_view data);  // missing bytes are zero

 private:
  static std::array<std::uint8_t, NodeConfigRecordLength> Blank() {
    std::array<std::uint8_t, NodeConfigRecordLength> blank{};
    blank.fill(' ');
    return blank;
  }
};

}  // namespace vigilor
