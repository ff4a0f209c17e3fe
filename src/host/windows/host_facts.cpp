/*
 * Answers questions about a path, its volume and the working directory with one or two Win32
 * queries each. The functions share no state and can be called in any order. Paths arrive in code
 * page 437 and are widened for the system calls, and names go back the same way. A failed query
 * becomes Nothing, an empty optional or an empty string, never an exception. The last three
 * functions ask the system nothing and return empty answers.
 */
#include "host/host_facts.h"

#include <windows.h>

#include <array>
#include <string>

#include "host/host_paths.h"
#include "terminal/cp437.h"

namespace vigilor {

PathKind HostPathKind(const std::string& path) {
  const std::u16string wide = Utf16FromCp437(path);
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(wide.c_str()));
  // Every failure reads as Nothing, a denied look included; HostPathLookFailure tells a missing
  // name from one that could not be looked at.
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Nothing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Directory;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::Other : PathKind::File;
}

std::optional<HostCause> HostPathLookFailure(const std::string& path) {
  const std::u16string wide = Utf16FromCp437(path);
  if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(wide.c_str())) != INVALID_FILE_ATTRIBUTES) {
    return std::nullopt;
  }
  const DWORD error = GetLastError();
  // A missing file or directory is an answer, not a failure. Access denied, for one, goes on and
  // is returned as a cause with error 5.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
  HostCause cause;
  cause.call = HostCall::Stat;
  cause.path = path;
  cause.error = static_cast<long>(error);
  return cause;
}

std::optional<double> HostSecondsSinceWritten(const std::string& path) {
  const std::u16string wide = Utf16FromCp437(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(reinterpret_cast<LPCWSTR>(wide.c_str()), GetFileExInfoStandard,
                            &data)) {
    return std::nullopt;
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr double TicksPerSecond = 1e7;  // FILETIME counts 100 ns
  // Subtracted as doubles, so a file stamped later than the clock gives a negative age where
  // unsigned ticks would wrap. A difference of 50,000,000 ticks is 5 seconds.
  return (static_cast<double>(ticks(now)) - static_cast<double>(ticks(data.ftLastWriteTime))) /
         TicksPerSecond;
}

std::string HostWorkingDirectory() {
  // Without a buffer the call returns the size with the closing NUL, with one the length without
  // it: 7, then 6, for "C:\DOS".
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::u16string working(length, u'\0');
  const DWORD written = GetCurrentDirectoryW(length, reinterpret_cast<LPWSTR>(working.data()));
  // If the directory became a longer one between the calls, the result is the size now needed,
  // which is past the buffer, and nothing usable was written.
  if (written == 0 || written >= length) return {};
  working.resize(written);
  return Cp437FromUtf16(working);
}

std::optional<FileSystemFacts> HostFileSystemOf(const std::string& path) {
  const std::u16string wide = Utf16FromCp437(path);
  std::array<wchar_t, MAX_PATH + 1> root{};
  // The root comes back with its trailing backslash, which GetVolumeInformationW requires.
  if (!GetVolumePathNameW(reinterpret_cast<LPCWSTR>(wide.c_str()), root.data(),
                          static_cast<DWORD>(root.size()))) {
    return std::nullopt;
  }
  std::array<wchar_t, MAX_PATH + 1> name{};
  if (!GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, nullptr, name.data(),
                             static_cast<DWORD>(name.size()))) {
    return std::nullopt;
  }
  FileSystemFacts facts;
  facts.type = Cp437FromUtf16(reinterpret_cast<const char16_t*>(name.data()));
  facts.mountPoint = Cp437FromUtf16(reinterpret_cast<const char16_t*>(root.data()));
  // The server checks share modes against every open, local or remote: nothing goes unseen.
  facts.kind =
      GetDriveTypeW(root.data()) == DRIVE_REMOTE ? FileSystemKind::Network : FileSystemKind::Local;
  return facts;
}

// The system keeps the share modes itself: there is no sharing byte to look at.
ShareByteAnswer HostShareByteHolder(const std::string&) {
  return {};
}

MarksSurvey HostMarksSurvey() {
  return {};
}

std::vector<std::string> HostHeldMarksOf(const std::string&) {
  return {};
}

}  // namespace vigilor
