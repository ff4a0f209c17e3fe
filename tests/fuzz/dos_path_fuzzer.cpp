// DOS names mapped onto the host over the fuzz tree (mixed-case names beside upper-case ones).
// The first line is added to TOLVANE_DRIVES after C (the tree's root) and D (C:\PCB\NODE1);
// every further line is a DOS name. A name on C or D must stay inside that drive's directory,
// ".." or not. A directory on the way that cannot be listed ends the mapping with the run-time
// error of the host's answer; any other error is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos_path.h"
#include "fuzz_support.h"

namespace {

using vigilor::fuzzing::Finding;
using vigilor::fuzzing::FuzzTree;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void CheckMapped(const std::string& name, const std::string& mapped, const std::string& driveD) {
  if (name.size() < 2 || name[1] != ':') return;
  const char drive = name[0];
  if ((drive == 'C' || drive == 'c') && !StartsWith(mapped, FuzzTree::Get().Root())) {
    Finding("a name on C: mapped outside its directory");
  }
  if ((drive == 'D' || drive == 'd') && !StartsWith(mapped, driveD)) {
    Finding("a name on D: mapped outside its directory");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzTree& tree = FuzzTree::Get();
  const std::vector<std::string> lines =
      vigilor::fuzzing::Lines(vigilor::fuzzing::AsText(data, size), 6);
  const std::string driveD = tree.Path(FuzzTree::NodeDir(1));
  const vigilor::Environment environment(
      {"TOLVANE_DRIVES=C=" + tree.Root() + ";D=" + driveD + ";" + lines[0]});
  for (std::size_t index = 1; index < lines.size(); ++index) {
    const std::string& name = lines[index];
    try {
      const vigilor::HostPath mapped = vigilor::ToHostPath(name, environment);
      if (mapped.outcome == vigilor::PathOutcome::Mapped) CheckMapped(name, mapped.path, driveD);
    } catch (const vigilor::RunTimeError& error) {
      if (!vigilor::fuzzing::IsHostFileError(error.ErrorNumber())) {
        Finding("a name mapped with a run-time error no host answer gives");
      }
    }
  }
  return 0;
}
