#include "host/host_file.h"

#include "dos/run_time_error.h"

namespace vigilor {

// Every use of a closed file is a bad file number, on either host.
HostFile::Native& HostFile::Opened() {
  if (!native_) throw RunTimeError(ErrorNumbers::BadFileNumber);
  return *native_;
}

std::string HostFile::ReadAt(std::int64_t offset, std::size_t length) {
  std::string data;
  ReadAt(offset, length, data);
  return data;
}

void HostFile::ReadAt(std::int64_t offset, std::size_t length, std::string& data) {
  data.assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const std::size_t count =
        ReadSome(offset + static_cast<std::int64_t>(got), data.data() + got, length - got);
    if (count == 0) break;
    got += count;
  }
  data.resize(got);
}

std::optional<FileIdentity> HostPathIdentity(const std::string& path) {
  const std::optional<NamedFile> named = HostNamedFile(path);
  if (!named) return std::nullopt;
  return named->identity;
}

}  // namespace vigilor
