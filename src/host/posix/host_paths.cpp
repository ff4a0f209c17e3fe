#include "host/host_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "host/posix/system_calls.h"

namespace fs = std::filesystem;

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
  const std::size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat info {};
  return posix::RetryAfterSignal([&] { return ::stat(directory.c_str(), &info); }) == 0 &&
         S_ISDIR(info.st_mode);
}

// The looks of the mapping, through the standard library: its error codes are errno's.
HostListing ListHostDirectory(const std::string& directory) {
  HostListing listing;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    listing.names.push_back(it->path().filename().string());
  }
  if (error)
    listing.failure = HostCause{HostCall::List, directory, error.value(), HostFinding::None, {}};
  return listing;
}

bool HostEntryExists(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

std::string HostWorkingDirectory() {
  std::error_code error;
  const fs::path working = fs::current_path(error);
  return error ? std::string() : working.string();
}

std::optional<std::string> HostResolvedPath(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

}  // namespace vigilor
