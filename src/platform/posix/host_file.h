// One open host file, reached through a file descriptor, with the DOS sharing convention kept
// by open file description locks. Failures are raised as numbered run-time errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vigilor::posix {

enum class HostOpenMode {
  ReadExisting,  // a missing file is error 53
  ReadCreating,  // a missing file is created empty, then read
  WriteTruncating,
  Appending,
};

class HostFile {
 public:
  HostFile() = default;
  // Opens path after the sharing probe; the file stays closed when it fails.
  HostFile(const std::string& path, HostOpenMode mode);
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Up to length bytes at offset; fewer at the end of the file.
  std::string ReadAt(std::int64_t offset, std::size_t length);
  // Appends or writes at the file offset, all of data.
  void Write(std::string_view data);
  void SeekTo(std::int64_t offset);
  std::int64_t Offset();
  std::int64_t Size();
  // Closes the file; errors are raised only for a file that was written.
  void Close();

 private:
  int descriptor_ = -1;
  bool written_ = false;
};

// True when path names a regular file that can be opened for reading now with no sharing
// conflict; never raises.
bool HostCanOpenForReading(const std::string& path);
// True when open file description locks on this file's file system are seen by a second
// open; never raises.
bool HostShareInstalled(const std::string& path);

}  // namespace vigilor::posix
