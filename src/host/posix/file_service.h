// The file service: a process of the program's own that makes every call on a file system whose
// client may cache what another machine writes or stall while its server does not answer (NFS,
// CIFS/SMB, FUSE, 9p), so that the program itself never has a request outstanding there. A
// request that the service has not answered within LongestAnswerSeconds, or, once a quarter of
// a second has gone, while a key waits, is given up: the service is killed and left to end when
// its server answers (a process with a request outstanding there cannot end before), a new one
// serves the next request, and the call fails with the finding NotAnswering. Started when the
// first such call comes, so a run on local files has none.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_holders.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/posix/posix_member.h"

namespace vigilor::posix {

// How long a request may go unanswered: four display steps of the wait (64 ticks).
inline constexpr double LongestAnswerSeconds = 3.5;
// How long a request runs before a waiting key gives it up.
inline constexpr double KeyGraceSeconds = 0.25;

// True in the file service itself, which makes every call on the spot.
bool InFileService();
// The file system of an absolute path when the calls on it go through the file service; none
// for a local one, and always none in the service.
std::optional<MountFacts> ServedFileSystem(const std::string& path);
// The kind of any file system at a path: not a caching one, or the kind it is.
bool ClientMayCache(FileSystemKind kind);

// A file the service holds open for the program, in the service of one generation (a service
// given up takes its files with it).
struct ServedHandle {
  std::uint64_t generation = 0;
  std::int64_t handle = -1;
  MountFacts mount;
};

// Each raises the failure as the service's own call met it, or NotAnswering.
ServedHandle ServedOpen(const std::string& path, const MountFacts& mount, HostOpenMode mode,
                        ShareRequest share, DosAccess access, FileIdentity& identity);
// Reads up to length bytes at offset into data.
void ServedRead(const ServedHandle& file, const std::string& path, std::int64_t offset,
                std::size_t length, std::string& data);
void ServedWrite(const ServedHandle& file, const std::string& path, std::string_view data);
// Moves to offset, or with none tells where the file offset is; returns it.
std::int64_t ServedSeek(const ServedHandle& file, const std::string& path,
                        std::optional<std::int64_t> offset);
std::int64_t ServedSize(const ServedHandle& file, const std::string& path);
// What the file's path names now, opened afresh by the service: the reads that follow go
// through that open. None when the fresh open fails.
std::optional<NamedFile> ServedRenew(const ServedHandle& file, const std::string& path);
// Closes the file; waits for the service (and raises) only for a file that was written.
void ServedClose(const ServedHandle& file, const std::string& path, bool written);

// The path-named looks, made by the service; each answers as its host call does, a look that
// goes unanswered as for a file that is not there (ServedShareInstalled and ServedList raise
// or return the cause).
std::optional<NamedFile> ServedNamedFile(const std::string& path, const MountFacts& mount);
bool ServedCanOpenForReading(const std::string& path, const MountFacts& mount);
bool ServedShareInstalled(const std::string& path, const MountFacts& mount);
FileHolders ServedFileHolders(const std::string& path, const MountFacts& mount);
std::optional<HostCause> ServedList(const std::string& directory, const MountFacts& mount,
                                    const std::function<void(std::string_view)>& visit);
bool ServedEntryExists(const std::string& path, const MountFacts& mount);
bool ServedHoldingDirectoryExists(const std::string& path, const MountFacts& mount);
std::optional<std::string> ServedResolvedPath(const std::string& path, const MountFacts& mount);

}  // namespace vigilor::posix
