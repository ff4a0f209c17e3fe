// DOS names mapped onto the host over the fuzz tree (mixed-case names beside upper-case ones).
// The first line is added to TOLVANE_DRIVES after C (the tree's root) and D (C:\PCB\NODE1);
// the next two lines are DOS names, the second holding the rest of the input. Each name maps on
// its own and a mutation mostly changes one of them: more names an input would only map the
// others again for the answers they gave before. A name on C or D must stay inside that
// drive's directory, ".." or not. A directory on the way that cannot be listed ends the mapping
// with the run-time error of the host's answer; any other error is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_path.h"
#include "fuzz_support.h"

namespace {

using vigilor::fuzzing::Finding;
using vigilor::fuzzing::FuzzTree;

// The path is the directory or inside it (not a sibling whose name starts alike), and below
// the directory it names no "." or "..": those were resolved in the DOS name.
bool Inside(std::string_view path, std::string_view directory) {
  if (!path.starts_with(directory)) return false;
  const std::string_view below = path.substr(directory.size());
  if (!below.empty() && below[0] != '/') return false;
  for (std::size_t at = below.find("/."); at != std::string_view::npos;
       at = below.find("/.", at + 1)) {
    const std::string_view rest = below.substr(at + 2);
    if (rest.empty() || rest[0] == '/' || rest == "." || rest.starts_with("./")) return false;
  }
  return true;
}

void CheckMapped(const std::string& name, const std::string& mapped, const std::string& driveD) {
  if (name.size() < 2 || name[1] != ':') return;
  const char drive = name[0];
  if ((drive == 'C' || drive == 'c') && !Inside(mapped, FuzzTree::Get().Root())) {
    Finding("a name on C: mapped outside its directory");
  }
  if ((drive == 'D' || drive == 'd') && !Inside(mapped, driveD)) {
    Finding("a name on D: mapped outside its directory");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzTree& tree = FuzzTree::Get();
  const std::vector<std::string> lines =
      vigilor::fuzzing::Lines(vigilor::fuzzing::AsText(data, size), 3);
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
