/*
 * Trims, centres and splits text, joins a directory and a name, reads one bit of a string and
 * tests whether a file opens. The string versions of trimming and centring copy what the view
 * versions find, and those views point into the caller's own text or field. Nothing is kept
 * between calls.
 */
#include "util/text_helpers.h"

#include <algorithm>
#include <cstddef>

#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "dos/files.h"
#include "dos/run_time_error.h"

namespace vigilor {

std::string AppendToDirectory(std::string_view directory, std::string_view name) {
  directory = directory.substr(0, std::min(directory.find('\0'), directory.size()));
  std::string path(directory);
  path += IsHostPath(directory) ? HostPathSeparator(directory) : '\\';
  path += name;
  return path;
}

std::string ShownName(std::string_view name) {
  return IsHostPath(name) ? std::string(name) : UpperCase(name);
}

namespace {

// The length is given because a view made from the literal alone would stop before the NUL.
constexpr std::string_view TrimCharacters{" \t\0", 3};

bool IsSeparator(char character, std::string_view separators) {
  return separators.find(character) != std::string_view::npos;
}

}  // namespace

std::string_view TrimmedView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(TrimCharacters);
  // Text made up only of these characters gives an empty view; substr with first at npos would
  // throw.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(TrimCharacters);
  return text.substr(first, last - first + 1);
}

std::string TrimText(std::string_view text) {
  return std::string(TrimmedView(text));
}

std::string CentreText(std::string& text) {
  return CentreInWidth(text, 80);
}

std::string CentreInWidth(std::string& text, int width) {
  text = TrimText(text);
  std::string field(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return std::string(CentreInField(text, field));
}

// The result points into text or into field, so both must outlive it. A text exactly as long as
// the field is returned as it is, and the field stays untouched.
std::string_view CentreInField(std::string_view text, std::span<char> field) {
  text = TrimmedView(text);
  if (text.size() >= field.size()) return text;
  std::fill(field.begin(), field.end(), ' ');
  // For 3 characters in a field of 8, (8 - 3) / 2 = 2 blanks go on the left and 3 on the right.
  std::copy(text.begin(), text.end(), field.subspan((field.size() - text.size()) / 2).begin());
  return {field.data(), field.size()};
}

void SplitFields(std::string_view text, std::string_view separators,
                 std::span<std::string> fields) {
  std::string remaining(text);
  for (std::string& field : fields) {
    NextField(remaining, separators, field);
    if (field.empty()) return;
  }
}

// The separators behind the field are removed too, so remaining is empty straight after the last
// field. An empty field means that only separators, or nothing, were left. With comma and blank as
// separators, " ab, cd" gives "ab" and leaves "cd".
void NextField(std::string& remaining, std::string_view separators, std::string& field) {
  field.clear();
  const std::size_t length = remaining.size();
  std::size_t start = 0;
  while (start < length && IsSeparator(remaining[start], separators)) ++start;
  if (start == length) {
    remaining.clear();
    return;
  }
  std::size_t end = start;
  while (end < length && !IsSeparator(remaining[end], separators)) ++end;
  std::size_t next = end;
  while (next < length && IsSeparator(remaining[next], separators)) ++next;
  field = remaining.substr(start, end - start);
  remaining.erase(0, next);
}

int TestBit(std::string_view bits, int n) {
  // A bit number below 1 names no byte of the string, just as one past its end.
  if (n < 1) throw RunTimeError(ErrorNumbers::IllegalFunctionCall);
  // Bit 10 lies in byte index (10 - 1) / 8 = 1, under the mask 0x80 >> 1 = 0x40.
  const auto byteIndex = static_cast<std::size_t>((n - 1) / 8);
  if (byteIndex >= bits.size()) throw RunTimeError(ErrorNumbers::IllegalFunctionCall);
  const auto mask = static_cast<unsigned>(0x80u >> ((n - 1) % 8));
  return (static_cast<unsigned char>(bits[byteIndex]) & mask) != 0 ? 1 : 0;
}

bool FileExists(std::string_view name, const Environment& environment) {
  std::string_view tested = TestedNamePart(name);
  tested = tested.substr(0, tested.find('\0'));
  if (tested.empty()) return false;
  try {
    return CanOpenForReading(tested, environment);
  } catch (...) {
    // The test never raises: whatever goes wrong, the file counts as missing.
    return false;
  }
}

}  // namespace vigilor
