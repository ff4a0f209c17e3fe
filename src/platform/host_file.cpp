/*
 * Passes descriptor ownership between objects and builds full reads from ReadSome, leaving the
 * system calls to the host's own code.
 */
#include "platform/host_file.h"

#include <utility>

namespace vigilor {

HostFile::~HostFile() {
  CloseQuietly();
}

// The source is left at -1, so its destructor closes nothing.
HostFile::HostFile(HostFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), written_(other.written_) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    descriptor_ = std::exchange(other.descriptor_, -1);
    written_ = other.written_;
  }
  return *this;
}

std::string HostFile::ReadAt(std::int64_t offset, std::size_t length) {
  std::string data(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const std::size_t count =
        ReadSome(offset + static_cast<std::int64_t>(got), data.data() + got, length - got);
    // A short count just continues the loop; 0 means end of file.
    if (count == 0) break;
    got += count;
  }
  data.resize(got);
  return data;
}

}  // namespace vigilor
