// Builds the package text file (Tolvane.dat) from its readable source: lines "NNN text" put
// the text into line slot NNN of the 70-byte-slot layout.
//
//   build_package_text SOURCE OUTPUT

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "layout/package_text_layout.h"

namespace {

// Collects the source lines in a map from slot number to text, has the layout code turn the whole
// map into one image, and writes that image out. Each line is checked before the output is opened,
// so a malformed source leaves an existing output file as it was. Wrong arguments end in exit code
// 2; an unreadable source, a bad line or a failed write ends in 1.
constexpr int MaxSlot = 9999;

bool Fail(const std::string& where, const std::string& message) {
  std::cerr << "build_package_text: " << where << ": " << message << "\n";
  return false;
}

// Adds one source line to the slots; false (with a message) when the line is malformed.
bool ParseLine(const std::string& line, const std::string& where,
               std::map<int, std::string>& slots) {
  if (line.empty() || line.front() == '#') return true;
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) {
    ++digits;
  }
  // At most four digits keep std::stoi far from overflow; "0000" passes here and fails the range
  // check below.
  if (digits == 0 || digits > 4) return Fail(where, "expected a slot number of 1 to 4 digits");
  const int slot = std::stoi(line.substr(0, digits));
  if (slot < 1 || slot > MaxSlot) return Fail(where, "slot number out of range");
  if (digits < line.size() && line[digits] != ' ') {
    return Fail(where, "expected a blank after the slot number");
  }
  // One blank is dropped and the rest kept, so "12  AB" stores " AB" in slot 12, and "12" alone
  // stores an empty text.
  const std::string text = digits < line.size() ? line.substr(digits + 1) : "";
  if (text.size() > static_cast<std::size_t>(vigilor::PackageTextSlotLength)) {
    return Fail(where, "text longer than 70 characters");
  }
  if (!slots.emplace(slot, text).second) return Fail(where, "slot given twice");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: build_package_text SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::cerr << "build_package_text: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::map<int, std::string> slots;
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ParseLine(line, std::string(argv[1]) + ":" + std::to_string(number), slots)) return 1;
  }
  const std::string image = vigilor::BuildPackageTextImage(slots);
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output.write(image.data(), static_cast<std::streamsize>(image.size()));
  output.close();
  // Tested after close, so a failure while the last buffered bytes are written out counts too.
  if (!output) {
    std::cerr << "build_package_text: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
