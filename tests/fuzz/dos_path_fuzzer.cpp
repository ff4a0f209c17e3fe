// DOS names mapped onto the host over a small tree of mixed-case names. The first line is added
// to TOLVANE_DRIVES after C (the tree's root) and D (C:\PCB\NODE1); every further line is a
// DOS name. A name on C or D must stay inside that drive's directory, ".." or not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos_path.h"
#include "fuzz_support.h"

namespace {

using vigilor::fuzzing::FuzzTree;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzTree& tree = FuzzTree::Get();
  const std::vector<std::string> lines =
      vigilor::fuzzing::Lines(vigilor::fuzzing::AsText(data, size), 6);
  const std::string driveD = tree.Root() + "/pcb/node1";
  const vigilor::Environment environment(
      {"TOLVANE_DRIVES=C=" + tree.Root() + ";D=" + driveD + ";" + lines[0]});
  for (std::size_t index = 1; index < lines.size(); ++index) {
    const std::string& name = lines[index];
    const vigilor::HostPath mapped = vigilor::ToHostPath(name, environment);
    if (mapped.outcome != vigilor::PathOutcome::Mapped || name.size() < 2 || name[1] != ':') {
      continue;
    }
    const char drive = name[0];
    if ((drive == 'C' || drive == 'c') && !StartsWith(mapped.path, tree.Root())) {
      vigilor::fuzzing::Finding("a name on C: mapped outside its directory");
    }
    if ((drive == 'D' || drive == 'd') && !StartsWith(mapped.path, driveD)) {
      vigilor::fuzzing::Finding("a name on D: mapped outside its directory");
    }
  }
  return 0;
}
