// Files on numbered channels 1-255, with the PC's open modes, record and byte positions, and
// the DOS sharing modes kept on the host with open file description locks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "host/host_file.h"

namespace vigilor {

// Mode word of OpenFile: mode in the low byte, access (low nibble) and sharing (high nibble)
// in the high byte.
namespace FileModes {
inline constexpr std::uint16_t Input = 0x01;
inline constexpr std::uint16_t Output = 0x02;
inline constexpr std::uint16_t Random = 0x04;
inline constexpr std::uint16_t Append = 0x08;
inline constexpr std::uint16_t Binary = 0x20;

inline constexpr std::uint16_t AppendReadWriteShared = 0x4308;
inline constexpr std::uint16_t AppendWriteShared = 0x4208;
inline constexpr std::uint16_t BinaryReadShared = 0x4120;
inline constexpr std::uint16_t BinaryReadWriteShared = 0x4320;
inline constexpr std::uint16_t RandomReadShared = 0x4104;
inline constexpr std::uint16_t RandomReadWriteShared = 0x4304;
inline constexpr std::uint16_t InputCompatibility = 0x0001;
}  // namespace FileModes

inline constexpr int MaxChannel = 255;

enum class MissingFile { CreateEmpty, Refuse };

struct OpenChannel;  // host-specific

class FileChannels {
 public:
  explicit FileChannels(const Environment& environment);
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // recordLength is used in random mode (0 means the default of 128). A missing file is
  // created empty in every mode but input, unless missing says to refuse it (error 53): a
  // file of another program that vanished after it was looked for must not be created. A
  // file that the run has opened to read is never opened to write (error 75), whatever name
  // leads to it.
  void OpenFile(std::string_view name, int channel, int recordLength, std::uint16_t modeWord,
                MissingFile missing = MissingFile::CreateEmpty);
  void CloseFile(int channel);
  void CloseAllFiles();
  bool IsOpen(int channel) const;
  // False once the channel's file name names another file than the open one, or none: the
  // host lets a file be renamed over or removed while it is open, which DOS forbids.
  bool StillNamesOpenFile(int channel);
  // The length of the channel's file while its name still names it, from the same one look
  // at the name; none once it names another file or none.
  std::optional<std::int32_t> LengthWhileNamed(int channel);

  // Random mode: the record at position (or the next one), length = the record length.
  // Binary mode: length bytes at the byte position (or the current one). Missing bytes past
  // the end of the file are zero.
  std::string ReadRecord(int channel, std::optional<std::int32_t> position, int length);
  // The same into data, whose room is kept: for a read repeated at every step.
  void ReadRecordInto(int channel, std::optional<std::int32_t> position, int length,
                      std::string& data);
  void SeekFile(int channel, std::int32_t position);
  std::int32_t FileLength(int channel);
  std::int32_t FilePosition(int channel);
  // The next line, without its CR (and the LF after it) and NULs; at most 32767 characters of
  // it are kept, the rest of a longer line is skipped.
  std::string ReadTextLine(int channel);
  void WriteTextLine(int channel, std::string_view text);

 private:
  OpenChannel& Channel(int channel);
  bool ReadBefore(const std::optional<FileIdentity>& identity) const;

  const Environment& environment_;
  std::array<std::unique_ptr<OpenChannel>, MaxChannel + 1> channels_;
  // Every file this run has opened to read, with the name it had then; none of them is ever
  // opened to write. A closed one counts while its name still names it: once the file is
  // gone its inode may come back as a new file's, the log's among them.
  struct ReadFile {
    FileIdentity identity;
    std::string hostPath;
  };
  std::vector<ReadFile> readFiles_;
};

// True when the file can be opened for reading now under deny-none sharing; never raises.
bool CanOpenForReading(std::string_view name, const Environment& environment);

// True when the host keeps the sharing convention on the file system of this (existing,
// readable) file: open file description locks work there and are seen by a second open. False
// only when the lock calls answer as a file system without locks does; any other failure of
// the test (the file cannot be opened, too many open files) is raised as its run-time error.
bool ShareInstalled(std::string_view name, const Environment& environment);
// No network shell on this host.
inline bool NetWareShellPresent() {
  return false;
}

}  // namespace vigilor
