// The environment as the package directory lookup reads it: every line is one NAME=value entry
// (TOLVANE, PATH and TOLVANE_DRIVES above all), and TOLVANE_DRIVES=C=<the tree's root> comes
// last, so that C:\ names the package unless an earlier entry says otherwise. The lookup runs,
// then the options and text files are loaded from what it found: once for each package
// directory and drive mapping, since the tree never changes and nothing else of the input
// reaches those opens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "config/package_directory.h"
#include "config/package_text_file.h"
#include "dos/dos_path.h"
#include "fuzz_support.h"

namespace {

using vigilor::fuzzing::Finding;
using vigilor::fuzzing::FuzzTree;

// Empty for the current directory; otherwise a DOS directory in upper case ending in "\", or a
// host path ending in "/".
void CheckPackageDir(const std::string& dir) {
  if (dir.empty()) return;
  if (vigilor::IsHostPath(dir)) {
    if (dir.back() != '/') Finding("a host package directory without a trailing /");
    return;
  }
  if (dir.back() != '\\') Finding("a DOS package directory without a trailing backslash");
  if (std::any_of(dir.begin(), dir.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    Finding("a DOS package directory not in upper case");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unordered_set<std::string> loaded;
  std::vector<std::string> environment =
      vigilor::fuzzing::Lines(vigilor::fuzzing::AsText(data, size), 8);
  environment.push_back("TOLVANE_DRIVES=C=" + FuzzTree::Get().Root());

  vigilor::fuzzing::FuzzProgram program(environment);
  program.Run([&] { vigilor::FindPackageDirectory(program.state); });
  const std::string found = program.state.PackageDir;
  CheckPackageDir(found);
  const std::string drives = program.state.services.environment.EnvironmentValue("TOLVANE_DRIVES");
  if (!vigilor::fuzzing::FirstTime(loaded, found + '\0' + drives)) return 0;
  program.Run([&] { vigilor::OpenTextFile(program.state); });
  if (program.state.PackageDir != found) Finding("the package directory changed as it loaded");
  return 0;
}
