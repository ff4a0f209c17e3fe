// One open host file, with the DOS sharing modes kept as the host keeps them (platform/posix/:
// open file description locks; platform/windows/: the system's own share modes). Failures are
// raised as numbered run-time errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vigilor {

enum class HostOpenMode {
  ReadExisting,  // a missing file is error 53
  ReadCreating,  // a missing file is created empty, then read
  WriteTruncating,
  Appending,
};

// The sharing mode of the mode word (the high nibble of its high byte).
enum class HostSharing {
  Compatibility = 0,
  DenyAll = 1,
  DenyWrite = 2,
  DenyRead = 3,
  DenyNone = 4
};

class HostFile {
 public:
  HostFile() = default;
  // Opens path, asking for the sharing mode where the host keeps it; the file stays closed
  // when it fails.
  HostFile(const std::string& path, HostOpenMode mode, HostSharing sharing);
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
  // Up to length bytes at offset into the buffer; 0 at the end of the file.
  std::size_t ReadSome(std::int64_t offset, char* into, std::size_t length);
  // Closes the file, if open, reporting nothing.
  void CloseQuietly() noexcept;

  // The host's file descriptor or handle; -1 when closed.
  std::intptr_t descriptor_ = -1;
  bool written_ = false;
};

// True when path names a regular file that can be opened for reading now with no sharing
// conflict; never raises.
bool HostCanOpenForReading(const std::string& path);
// True when the host keeps the sharing modes on this file's file system; never raises.
bool HostShareInstalled(const std::string& path);

}  // namespace vigilor
