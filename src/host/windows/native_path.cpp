#include <windows.h>

#include <string>

#include "dos/dos_path.h"
#include "terminal/cp437.h"

namespace vigilor {

namespace {

bool IsUncName(std::string_view name) {
  return name.starts_with("\\\\");
}

// A path the system would refuse as longer than its own limit, in the "\\?\" form that has no
// such limit: made absolute first, since that form is taken as it stands.
std::string WithoutLengthLimit(std::string path) {
  const std::u16string wide = Utf16FromCp437(path);
  if (wide.size() < MAX_PATH || path.starts_with("\\\\?\\")) return path;
  const auto* name = reinterpret_cast<LPCWSTR>(wide.c_str());
  const DWORD needed = GetFullPathNameW(name, 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::u16string full(needed, u'\0');
  const DWORD length =
      GetFullPathNameW(name, needed, reinterpret_cast<LPWSTR>(full.data()), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  const std::string absolute = Cp437FromUtf16(full);
  if (IsUncName(absolute)) return "\\\\?\\UNC\\" + absolute.substr(2);
  return "\\\\?\\" + absolute;
}

}  // namespace

bool IsHostPath(std::string_view name) {
  return name.starts_with('/') || IsUncName(name);
}

char HostPathSeparator(std::string_view hostPath) {
  return IsUncName(hostPath) ? '\\' : '/';
}

std::string_view TestedNamePart(std::string_view name) {
  return name;
}

// Drive letters, both slashes and case-blind names are the system's own.
HostPath ToHostPath(std::string_view dosPath, const Environment&) {
  // A DOS name ends at its first NUL.
  return {PathOutcome::Mapped,
          WithoutLengthLimit(std::string(dosPath.substr(0, dosPath.find('\0'))))};
}

std::optional<std::vector<MappedDrive>> MappedDrives(const Environment&) {
  return std::nullopt;
}

}  // namespace vigilor
