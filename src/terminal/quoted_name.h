// Names from outside the program (the environment, the package's and the BBS's files, the
// host's listings, process names) as they go into a line of its output. A name that holds a
// byte that could act on a terminal or start a line of its own is quoted as a POSIX shell
// reads it back, as coreutils quotes file names (`ls --quoting-style=shell-escape`): $'...'
// with \e, \n, \xHH and \\; any other name stands as it is.
#pragma once

#include <string>
#include <string_view>

namespace vigilor {

// Where a name's bytes come from.
enum class NameSource {
  Host,     // the host's own bytes (a path, a variable, a process name)
  DosFile,  // a field or line of a DOS file (Tolvane.cfg, PCBOARD.DAT): code page 437
};

// What the program's texts are written in.
enum class TextCoding {
  Utf8,   // POSIX: a host name stands where it is UTF-8 without C0 or C1 controls, and a DOS
          // file's bytes become their CP437 glyphs, 00-1F and 7F escaped
  Cp437,  // Windows, whose names the program holds in code page 437 as it writes its texts:
          // every byte stands but 00-1F and 7F
};

// The name as a line shows it: as it is, or quoted in $'...' when a byte of it is escaped (or
// when it would itself read as a name so quoted), so that one name is always one unambiguous
// piece of one line.
std::string QuotedName(std::string_view name, NameSource source, TextCoding coding);

}  // namespace vigilor
