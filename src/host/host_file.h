// The host's files as the portable run-time code needs them: dos/files.cpp names no host type.
// host/posix/host_file.cpp is the POSIX family's half of these declarations (its member keeps
// the sharing: on Linux with open file description locks), host/windows/host_file.cpp the
// Windows half (the system's own share modes); host_file.cpp holds what both share. Every
// failure is raised as a HostFailure with its cause (host/host_error.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_error.h"

namespace vigilor {

enum class HostOpenMode {
  ReadExisting,  // a missing file is a failure
  ReadCreating,  // a missing file is created empty, then read
  WriteTruncating,
  Appending,
};

// The sharing part of a DOS open: what the opener denies to every other opener.
enum class ShareRequest { Compatibility, DenyReadWrite, DenyWrite, DenyRead, DenyNone };
// The access of the DOS open, whatever the host open asks for: other DOS programs' sharing
// modes are weighed against it.
enum class DosAccess { Read, Write, ReadWrite };

// Which file an open file or a path names; two equal identities are the same file, so a path
// that names another identity than an open file's has been replaced.
struct FileIdentity {
  std::uint64_t device = 0;  // POSIX: the device; Windows: the volume serial number
  std::uint64_t file = 0;    // POSIX: the inode; Windows: the file index
  bool operator==(const FileIdentity&) const = default;
};

// The file a path names now: which file it is and how long.
struct NamedFile {
  FileIdentity identity;
  std::int64_t size = 0;
};
class HostFile {
 public:
  HostFile();
  // Opens path after the sharing check; a conflict with another opener is the finding
  // HeldByAnother. Only regular files open. The file stays closed when the open fails.
  HostFile(const std::string& path, HostOpenMode mode, ShareRequest share, DosAccess access);
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Up to length bytes at offset; fewer at the end of the file.
  std::string ReadAt(std::int64_t offset, std::size_t length);
  // The same into data, whose room is kept; data is empty when the read fails.
  void ReadAt(std::int64_t offset, std::size_t length, std::string& data);
  // Appends or writes at the file offset, all of data.
  void Write(std::string_view data);
  void SeekTo(std::int64_t offset);
  std::int64_t Offset();
  std::int64_t Size();
  FileIdentity Identity();
  // What the path the file was opened by names now, from one look at the path; none when it
  // names no file. Where a client may serve old bytes of the open file (a network or FUSE file
  // system), the look is an open afresh, and the reads that follow go through it; the file
  // opened first stays open, and its identity is the one compared.
  std::optional<NamedFile> NamedNow();
  // Closes the file; errors are raised only for a file that was written.
  void Close();

 private:
  struct Native;  // the host's handle
  // Up to length bytes at offset into the buffer, in one host call; 0 at the end of the file.
  std::size_t ReadSome(std::int64_t offset, char* into, std::size_t length);
  // The open file; a use of a closed one is the finding NotOpen.
  Native& Opened(HostCall call);
  [[noreturn]] void Failed(HostCall call, long error) const;
  std::unique_ptr<Native> native_;
  std::string path_;  // as opened, for the causes of the calls on the open file
};

// True when path names a regular file that can be opened for reading now with no sharing
// conflict; never raises.
bool HostCanOpenForReading(const std::string& path);
// True when the host keeps the sharing convention on this file's file system: a sharing lock
// the program takes on the file is seen by another opener. False when the file system has no locks;
// any other failure of the test is raised (a missing file as the open's failure).
bool HostShareInstalled(const std::string& path);
// The file path names now, from one look at the path; none when it names no file. Never
// raises.
std::optional<NamedFile> HostNamedFile(const std::string& path);
// The identity of the file path names now; none when it names no file. Never raises.
std::optional<FileIdentity> HostPathIdentity(const std::string& path);

}  // namespace vigilor
