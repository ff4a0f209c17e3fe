// The one-screen reports of the start-up checks: white on black on a cleared screen, one line
// each.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "errors/opened_files.h"
#include "util/text_helpers.h"

namespace vigilor {

struct ProgramState;

inline void ShowStartupReport(Console& console, std::initializer_list<std::string_view> lines) {
  console.SetColours(15, 0);
  console.ClearScreen();
  for (const std::string_view line : lines) console.WriteLine(line);
}

// Names a file the run looked for and did not find on standard error at the end of the run,
// with where it was looked for (dos/dos_path.h: LookupText); source says where the name's
// bytes came from (a package file's from the environment, a BBS file's from the BBS's files).
void NoteMissingFile(ProgramState& state, std::string_view name, NameSource source);

// The framed report of a missing or damaged file (the frame's title, the given line, its end), a
// 10-tick tone, and the ending's exit code.
[[noreturn]] void EndWithFileReport(ProgramState& state, EndingId ending,
                                    std::string_view secondLine);

// The framed report of a missing file ("  <name> not found!"), with the name shown as given.
[[noreturn]] void ReportMissingFile(ProgramState& state, std::string_view shownName,
                                    NameSource source);
// The same, as the opener's missing-file report of a FileOpening: a package file shown as it
// was looked for, a file of the BBS's own as a DOS program shows it.
[[noreturn]] void ReportMissingPackageFile(ProgramState& state, const std::string& name);
[[noreturn]] void ReportMissingBbsFile(ProgramState& state, const std::string& name);

// A name as it was looked for.
inline std::string NameAsLookedFor(std::string_view name) {
  return std::string(name);
}
inline constexpr MissingFileReport MissingPackageFile{EndingId::FileMissing, NameSource::Host,
                                                      &NameAsLookedFor, &ReportMissingPackageFile};
inline constexpr MissingFileReport MissingBbsFile{EndingId::FileMissing, NameSource::DosFile,
                                                  &ShownName, &ReportMissingBbsFile};

}  // namespace vigilor
