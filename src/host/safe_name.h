// Names from outside made safe for the program's output, in this host's coding of its texts:
// the one function through which every name reaches a report or a line of standard error
// (terminal/quoted_name.h says how a name is quoted).
#pragma once

#include <string>
#include <string_view>

#include "terminal/quoted_name.h"

namespace vigilor {

// POSIX writes UTF-8; Windows holds names, and writes its texts, in code page 437.
#if defined(_WIN32)
inline constexpr TextCoding HostTextCoding = TextCoding::Cp437;
#else
inline constexpr TextCoding HostTextCoding = TextCoding::Utf8;
#endif

inline std::string SafeName(std::string_view name, NameSource source = NameSource::Host) {
  return QuotedName(name, source, HostTextCoding);
}

// A field or a screen's text in a line, between double quotes ("v1.0 "); one that holds a byte
// to escape stands in the shell's quotes alone ($'\x00\x00').
inline std::string QuotedText(std::string_view text, NameSource source = NameSource::DosFile) {
  std::string shown = SafeName(text, source);
  if (shown.starts_with("$'")) return shown;
  shown.insert(shown.begin(), '"');
  shown += '"';
  return shown;
}

}  // namespace vigilor
