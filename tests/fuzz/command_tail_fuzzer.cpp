// Command lines: the input's NUL-separated pieces are the arguments. They are joined into the
// command tail and parsed as the program does; a wait command then goes through the wait's own
// checks of node and limit on the fuzz tree (the wait itself is left to the status target).
// Those checks see the node and the limit alone, so each pair of them is tried once.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "control/command_line.h"
#include "fuzz_support.h"
#include "nodewait/node_wait.h"

namespace {

using vigilor::fuzzing::Finding;

std::vector<std::string> Arguments(std::string_view text) {
  std::vector<std::string> arguments;
  for (;;) {
    const std::size_t end = text.find('\0');
    arguments.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos || arguments.size() == 16) break;
    text.remove_prefix(end + 1);
  }
  return arguments;
}

void CheckTail(const std::string& tail) {
  if (!tail.empty() && tail.front() == ' ') Finding("a command tail with a leading blank");
  if (tail.find('\r') != std::string::npos) Finding("a command tail past its carriage return");
  if (std::any_of(tail.begin(), tail.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    Finding("a command tail not in upper case");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unordered_set<std::uint64_t> checked;
  const std::vector<std::string> arguments = Arguments(vigilor::fuzzing::AsText(data, size));
  const std::string tail = vigilor::CommandTail(arguments);
  CheckTail(tail);
  const vigilor::ParsedCommand parsed = vigilor::ParseCommandText(tail);
  if (parsed.mode == nullptr) {
    if (parsed.nodeNumber != 0 || parsed.maxTimeToWait != 0) Finding("settings without a command");
    return 0;
  }
  const auto node = static_cast<std::uint16_t>(parsed.nodeNumber);
  const auto limit = std::bit_cast<std::uint32_t>(parsed.maxTimeToWait);
  if (!vigilor::fuzzing::FirstTime(checked, std::uint64_t{node} << 32 | limit)) return 0;
  vigilor::fuzzing::FuzzProgram program(vigilor::fuzzing::FuzzTree::Get().Environment(), arguments);
  program.Run(
      [&] { vigilor::PrepareNodeWait(program.state, parsed.nodeNumber, parsed.maxTimeToWait); });
  return 0;
}
