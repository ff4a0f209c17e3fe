/*
 * Checks for a closed file, raises failures and loops over ReadSome, whose single host call may
 * bring less than was asked.
 */
#include "host/host_file.h"

namespace vigilor {

HostFile::Native& HostFile::Opened(HostCall call) {
  if (!native_) throw HostFailure({call, path_, 0, HostFinding::NotOpen, {}});
  return *native_;
}

void HostFile::Failed(HostCall call, long error) const {
  throw HostFailure({call, path_, error, HostFinding::None, {}});
}

std::string HostFile::ReadAt(std::int64_t offset, std::size_t length) {
  std::string data;
  ReadAt(offset, length, data);
  return data;
}

void HostFile::ReadAt(std::int64_t offset, std::size_t length, std::string& data) {
  // Only room beyond the last read's is filled before the read fills it again.
  data.resize(length);
  std::size_t got = 0;
  try {
    // Goes on from where the last call stopped: for 10 bytes, calls bringing 6 and then 0 leave
    // data 6 long.
    while (got < length) {
      const std::size_t count =
          ReadSome(offset + static_cast<std::int64_t>(got), data.data() + got, length - got);
      if (count == 0) break;
      got += count;
    }
  } catch (...) {
    // Neither part of a read nor the resize's zero fill may reach the caller as file content.
    data.clear();
    throw;
  }
  data.resize(got);
}

std::optional<FileIdentity> HostPathIdentity(const std::string& path) {
  const std::optional<NamedFile> named = HostNamedFile(path);
  if (!named) return std::nullopt;
  return named->identity;
}

}  // namespace vigilor
