// The looks at the file system that both hosts make alike, through the standard library: its
// error codes are the host's own (errno on POSIX).
#include "host/host_paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vigilor {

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
