// Text and file helpers used everywhere: trimming, centring, field splitting, bit tests and the
// file-exists test.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "dos/environment.h"

namespace vigilor {

// directory + separator + name: the host's after a host path (IsHostPath), "\" otherwise. A DOS
// name ends at its first NUL, so the directory (a field of a record, say) is cut there first: the
// name stays the last component, and the file opened is never another.
std::string AppendToDirectory(std::string_view directory, std::string_view name);
// A file name as reports show it: a DOS name in upper case, a host path as built (its case
// matters).
std::string ShownName(std::string_view name);

// Without blanks, tabs and NULs at either end.
std::string TrimText(std::string_view text);
std::string_view TrimmedView(std::string_view text);
// Centred in 80 columns; the argument is replaced by its trimmed form.
std::string CentreText(std::string& text);
// Centred in width columns ((w - n) div 2 blanks on the left, the rest on the right), not cut
// when longer; the argument is replaced by its trimmed form.
std::string CentreInWidth(std::string& text, int width);
// The same centring of the trimmed text into field, which it fills; the trimmed text itself
// when it does not fit. For a text shown at every step: nothing is allocated.
std::string_view CentreInField(std::string_view text, std::span<char> field);
// Fills fields in order with the fields of text at any of the separator characters; runs of
// separators collapse. Fields after the first empty one keep their contents.
void SplitFields(std::string_view text, std::string_view separators, std::span<std::string> fields);
// Takes the next field off the front of remaining.
void NextField(std::string& remaining, std::string_view separators, std::string& field);
// 1 when bit n (1 = the most significant bit of byte 1) is set, else 0; error 5 past the end.
int TestBit(std::string_view bits, int n);
// True when the file can be opened for reading now; never raises.
bool FileExists(std::string_view name, const Environment& environment);

}  // namespace vigilor
