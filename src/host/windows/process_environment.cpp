#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "host/host_process.h"
#include "host/windows/command_line.h"
#include "terminal/cp437.h"

namespace vigilor {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  LPWCH block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a run of null-terminated strings closed by an empty one, so each step skips the
  // text and its null.
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::u16string_view text(reinterpret_cast<const char16_t*>(entry));
    // Names that start with "=" hold the per-drive current directories: no DOS variable.
    if (text.front() != u'=') entries.push_back(Cp437FromUtf16(text));
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

// Both parameters are ignored: the tail comes back as one unsplit element.
std::vector<std::string> ProgramArguments(int, char**) {
  const std::u16string_view line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  return {Cp437FromUtf16(windows::CommandTailOf(line))};
}

NameMatching HostNameMatching() {
  return NameMatching::IgnoringCase;
}

std::string_view HostHelpSwitch() {
  return "/?";
}

char PathListSeparator() {
  return ';';
}

bool WriteFoundNoReader(int error) {
  // A pipe whose reader has gone is ERROR_NO_DATA (or ERROR_BROKEN_PIPE), which the C library
  // keeps in _doserrno and reports as EINVAL, or as EPIPE.
  return error == EPIPE ||
         (error == EINVAL && (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE));
}

}  // namespace vigilor
