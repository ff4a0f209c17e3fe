/*
 * Tells host paths from other names by their leading characters, rewrites overlong paths so that
 * the system accepts them, and tests whether an entry or its directory exists. The existence tests
 * rest on file attributes alone and open nothing.
 */
#include "host/host_paths.h"

#include <windows.h>

#include <string>

#include "terminal/cp437.h"

namespace vigilor {

namespace {

bool IsUncName(std::string_view name) {
  return name.starts_with("\\\\");
}

}  // namespace

bool IsHostPath(std::string_view name) {
  return name.starts_with('/') || IsUncName(name);
}

char HostPathSeparator(std::string_view hostPath) {
  return IsUncName(hostPath) ? '\\' : '/';
}

// A path the system would refuse as longer than its own limit, in the "\\?\" form that has no
// such limit: made absolute first, since that form is taken as it stands.
std::string HostNativeName(std::string path) {
  const std::u16string wide = Utf16FromCp437(path);
  // MAX_PATH (260) counts the terminating null and size() does not, so 259 characters pass
  // unchanged and 260 are rewritten.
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
  // A share keeps its name behind the UNC prefix without its own two backslashes: "\\srv\data\a"
  // becomes "\\?\UNC\srv\data\a".
  if (IsUncName(absolute)) return "\\\\?\\UNC\\" + absolute.substr(2);
  return "\\\\?\\" + absolute;
}

bool HostEntryExists(const std::string& path) {
  const std::u16string wide = Utf16FromCp437(path);
  return GetFileAttributesW(reinterpret_cast<LPCWSTR>(wide.c_str())) != INVALID_FILE_ATTRIBUTES;
}

bool HostHoldingDirectoryExists(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return true;
  // The separator stays on: "C:\A.DAT" must test "C:\", since "C:" alone means the current
  // directory of that drive.
  const std::u16string wide = Utf16FromCp437(path.substr(0, separator + 1));
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(wide.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vigilor
