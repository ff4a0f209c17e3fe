// realpath() is POSIX.1-2008's own, but glibc declares it only to X/Open programs.
#define _XOPEN_SOURCE 700  // NOLINT(bugprone-reserved-identifier): a feature test macro
#include "host/host_paths.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/posix/file_service.h"
#include "host/posix/system_calls.h"

namespace vigilor {

bool IsHostPath(std::string_view name) {
  return !name.empty() && name.front() == '/';
}

char HostPathSeparator(std::string_view) {
  return '/';
}

std::string HostNativeName(std::string name) {
  return name;
}

bool HostHoldingDirectoryExists(const std::string& path) {
  if (const auto mount = posix::ServedFileSystem(path)) {
    return posix::ServedHoldingDirectoryExists(path, *mount);
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat info {};
  return posix::RetryAfterSignal([&] { return ::stat(directory.c_str(), &info); }) == 0 &&
         S_ISDIR(info.st_mode);
}

// The looks of the mapping, made on every name a run maps: the system's own calls, which
// allocate nothing of their own for each entry of a listing or each step of a resolution.

std::optional<HostCause> ListHostDirectory(const std::string& directory,
                                           const std::function<void(std::string_view)>& visit) {
  if (const auto mount = posix::ServedFileSystem(directory)) {
    return posix::ServedList(directory, *mount, visit);
  }
  DIR* const stream = opendir(directory.c_str());
  if (stream == nullptr) return HostCause{HostCall::List, directory, errno, HostFinding::None, {}};
  std::optional<HostCause> failure;
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(stream);
    if (entry == nullptr) {
      if (errno != 0) failure = HostCause{HostCall::List, directory, errno, HostFinding::None, {}};
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
  closedir(stream);
  return failure;
}

bool HostEntryExists(const std::string& path) {
  if (const auto mount = posix::ServedFileSystem(path))
    return posix::ServedEntryExists(path, *mount);
  struct stat info {};
  return posix::RetryAfterSignal([&] { return ::lstat(path.c_str(), &info); }) == 0;
}

std::string HostWorkingDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) != nullptr) return buffer;
  // Deeper than PATH_MAX: the standard library grows its buffer until it fits.
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  return error ? std::string() : working.string();
}

std::optional<std::string> HostResolvedPath(const std::string& path) {
  if (const auto mount = posix::ServedFileSystem(path)) {
    return posix::ServedResolvedPath(path, *mount);
  }
  // A path that is there in full resolves in the system's one call; one that is there only in
  // part keeps its missing tail, as the standard library resolves it.
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) != nullptr) return std::string(buffer);
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

}  // namespace vigilor
