// The layout of the package text file: line slot L is the 70 bytes at 1-based byte position
// 70 x L; the 69 bytes before slot 1 belong to no slot, and unused room is blank.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

namespace vigilor {

inline constexpr int PackageTextSlotLength = 70;

// The 1-based byte position of line slot L (held as single precision, rounded to nearest).
inline std::int32_t PackageTextPosition(float line) {
  return static_cast<std::int32_t>(
      std::nearbyint(static_cast<double>(PackageTextSlotLength) * static_cast<double>(line)));
}

// The whole file for the given slot texts: every slot up to the highest one is present, each
// text cut to the slot length and blank-filled.
inline std::string BuildPackageTextImage(const std::map<int, std::string>& slots) {
  const int lastSlot = slots.empty() ? 0 : slots.rbegin()->first;
  std::string image(PackageTextSlotLength - 1 + PackageTextSlotLength * lastSlot, ' ');
  for (const auto& [line, text] : slots) {
    if (line < 1) continue;
    image.replace(PackageTextPosition(static_cast<float>(line)) - 1,
                  std::min<std::size_t>(text.size(), PackageTextSlotLength),
                  text.substr(0, PackageTextSlotLength));
  }
  return image;
}

}  // namespace vigilor
