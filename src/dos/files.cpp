// An open channel models one DOS file handle as the BASIC run-time sees it: its mode, record
// length, and the position of the next read (a byte offset, or a record number in random mode).
#include "dos/files.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "dos/dos_path.h"
#include "dos/host_errors.h"
#include "dos/run_time_error.h"
#include "host/host_file.h"
#include "host/host_paths.h"
#include "host/safe_name.h"

namespace vigilor {

namespace {

enum class ChannelMode { Input, Output, Random, Append, Binary };

constexpr int DefaultRecordLength = 128;
// The longest text the BASIC run-time holds, and so the longest record or read.
constexpr int LongestText = 32767;
constexpr std::size_t TextChunk = 4096;

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';

ChannelMode ModeOf(std::uint16_t modeWord) {
  switch (modeWord & 0xFF) {
    case FileModes::Input:
      return ChannelMode::Input;
    case FileModes::Output:
      return ChannelMode::Output;
    case FileModes::Random:
      return ChannelMode::Random;
    case FileModes::Append:
      return ChannelMode::Append;
    case FileModes::Binary:
      return ChannelMode::Binary;
    default:
      throw RunTimeError(ErrorNumbers::BadFileMode);
  }
}

// The sharing nibble of the mode word; "not given" is the compatibility mode.
ShareRequest ShareOf(std::uint16_t modeWord) {
  switch (modeWord >> 12) {
    case 1:
      return ShareRequest::DenyReadWrite;
    case 2:
      return ShareRequest::DenyWrite;
    case 3:
      return ShareRequest::DenyRead;
    case 4:
      return ShareRequest::DenyNone;
    default:
      return ShareRequest::Compatibility;
  }
}

// The access nibble of the mode word; "not given" is what the mode itself does (random and
// binary files are opened for reading and writing, as BASIC does).
DosAccess AccessOf(std::uint16_t modeWord, ChannelMode mode) {
  switch ((modeWord >> 8) & 0xF) {
    case 1:
      return DosAccess::Read;
    case 2:
      return DosAccess::Write;
    case 3:
      return DosAccess::ReadWrite;
    default:
      break;
  }
  if (mode == ChannelMode::Input) return DosAccess::Read;
  if (mode == ChannelMode::Output || mode == ChannelMode::Append) return DosAccess::Write;
  return DosAccess::ReadWrite;
}

// The program writes only through output and append channels, so every other mode is opened
// for reading on the host, whatever access the mode word names.
HostOpenMode HostModeOf(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::Input:
      return HostOpenMode::ReadExisting;
    case ChannelMode::Output:
      return HostOpenMode::WriteTruncating;
    case ChannelMode::Append:
      return HostOpenMode::Appending;
    case ChannelMode::Random:
    case ChannelMode::Binary:
      break;
  }
  return HostOpenMode::ReadCreating;
}

// The program writes only through output and append channels.
bool Writes(ChannelMode mode) {
  return mode == ChannelMode::Output || mode == ChannelMode::Append;
}

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

void CheckPosition(std::int64_t position) {
  if (position < 1) throw RunTimeError(ErrorNumbers::BadRecordNumber);
}

// The DOS name on a drive that no mapping names, with the mappings in force.
[[noreturn]] void RaiseUnmappedDrive(std::string_view name, const Environment& environment) {
  throw RunTimeErrorOf(
      DosFinding{DosFinding::Kind::UnmappedDrive, std::string(name),
                 "TOLVANE_DRIVES=" + SafeName(environment.EnvironmentValue("TOLVANE_DRIVES"))});
}

[[noreturn]] void RaiseReadBefore(const std::string& path) {
  throw RunTimeErrorOf(DosFinding{DosFinding::Kind::ReadByThisRun, path, {}});
}

}  // namespace

struct OpenChannel {
  OpenChannel(HostFile openFile, FileIdentity openIdentity, std::string path, ChannelMode openMode,
              int length)
      : file(std::move(openFile)),
        identity(openIdentity),
        hostPath(std::move(path)),
        mode(openMode),
        recordLength(length) {}

  HostFile file;
  // The open file's identity, asked of the host once at the open: it never changes while the
  // file is open.
  FileIdentity identity;
  std::string hostPath;  // the name as opened, mapped onto the host
  ChannelMode mode;
  int recordLength;
  std::int64_t nextByte = 0;    // binary and input: offset of the next byte read
  std::int64_t nextRecord = 1;  // random: number of the next record read
  std::int64_t linesRead = 0;   // input: the lines read so far
  // Input: bytes read ahead; buffer[bufferIndex] is the byte at nextByte.
  std::string buffer;
  std::size_t bufferIndex = 0;

  bool Readable() const { return mode == ChannelMode::Random || mode == ChannelMode::Binary; }
  bool Writable() const { return Writes(mode); }

  // The next byte of an input channel, read ahead in chunks into the one buffer; none at the
  // end of the file.
  std::optional<char> PeekByte() {
    if (bufferIndex == buffer.size()) {
      bufferIndex = 0;
      OnHost([&] { file.ReadAt(nextByte, TextChunk, buffer); });
      if (buffer.empty()) return std::nullopt;
    }
    return buffer[bufferIndex];
  }
  // The bytes read ahead from the next one on; call after PeekByte.
  std::string_view Ahead() const { return std::string_view(buffer).substr(bufferIndex); }
  void Skip(std::size_t count) {
    bufferIndex += count;
    nextByte += static_cast<std::int64_t>(count);
  }
};

FileChannels::FileChannels(const Environment& environment) : environment_(environment) {}

FileChannels::~FileChannels() {
  CloseAllFiles();
}

void FileChannels::OpenFile(std::string_view name, int channel, int recordLength,
                            std::uint16_t modeWord, MissingFile missing) {
  if (channel < 1 || channel > MaxChannel || channels_[channel]) {
    throw RunTimeError(ErrorNumbers::BadFileNumber);
  }
  const ChannelMode mode = ModeOf(modeWord);
  if (mode == ChannelMode::Random && (recordLength < 0 || recordLength > LongestText)) {
    throw RunTimeError(ErrorNumbers::IllegalFunctionCall);
  }
  if (name.empty()) throw RunTimeError(ErrorNumbers::BadFileName);
  const HostPath path = ToHostPath(name, environment_);
  if (path.outcome == PathOutcome::UnmappedDrive) RaiseUnmappedDrive(name, environment_);

  HostOpenMode hostMode = HostModeOf(mode);
  if (missing == MissingFile::Refuse && hostMode == HostOpenMode::ReadCreating) {
    hostMode = HostOpenMode::ReadExisting;
  }
  // Looked at before the open too, which would truncate an output file.
  if (Writes(mode) && ReadBefore(HostPathIdentity(path.path))) RaiseReadBefore(path.path);
  HostFile file = OnHost(
      [&] { return HostFile(path.path, hostMode, ShareOf(modeWord), AccessOf(modeWord, mode)); },
      OpenContext{hostMode != HostOpenMode::ReadExisting});
  const FileIdentity identity = OnHost([&] { return file.Identity(); });
  if (Writes(mode) && ReadBefore(identity)) RaiseReadBefore(path.path);
  if (!Writes(mode) &&
      std::none_of(readFiles_.begin(), readFiles_.end(), [&](const ReadFile& read) {
        return read.identity == identity && read.hostPath == path.path;
      })) {
    readFiles_.push_back({identity, path.path});
  }
  channels_[channel] =
      std::make_unique<OpenChannel>(std::move(file), identity, path.path, mode,
                                    recordLength == 0 ? DefaultRecordLength : recordLength);
}

void FileChannels::CloseFile(int channel) {
  if (channel < 1 || channel > MaxChannel) throw RunTimeError(ErrorNumbers::BadFileNumber);
  // Closing a channel that is not open is allowed, as in BASIC.
  if (auto open = std::move(channels_[channel])) OnHost([&] { open->file.Close(); });
}

void FileChannels::CloseAllFiles() {
  // The descriptors close with their channels; nothing here may raise.
  for (auto& open : channels_) open.reset();
}

bool FileChannels::IsOpen(int channel) const {
  return channel >= 1 && channel <= MaxChannel && channels_[channel] != nullptr;
}

bool FileChannels::StillNamesOpenFile(int channel) {
  return LengthWhileNamed(channel).has_value();
}

std::optional<std::int32_t> FileChannels::LengthWhileNamed(int channel) {
  OpenChannel& open = Channel(channel);
  const std::optional<NamedFile> named = OnHost([&] { return open.file.NamedNow(); });
  if (!named || named->identity != open.identity) return std::nullopt;
  return ClampToInt32(named->size);
}

bool FileChannels::ReadBefore(const std::optional<FileIdentity>& identity) const {
  if (!identity) return false;
  for (const auto& open : channels_) {
    if (open && !Writes(open->mode) && open->identity == *identity) return true;
  }
  return std::any_of(readFiles_.begin(), readFiles_.end(), [&](const ReadFile& read) {
    return read.identity == *identity && HostPathIdentity(read.hostPath) == identity;
  });
}

OpenChannel& FileChannels::Channel(int channel) {
  if (!IsOpen(channel)) throw RunTimeError(ErrorNumbers::BadFileNumber);
  return *channels_[channel];
}

std::string FileChannels::ReadRecord(int channel, std::optional<std::int32_t> position,
                                     int length) {
  std::string data;
  ReadRecordInto(channel, position, length, data);
  return data;
}

void FileChannels::ReadRecordInto(int channel, std::optional<std::int32_t> position, int length,
                                  std::string& data) {
  OpenChannel& open = Channel(channel);
  if (!open.Readable()) throw RunTimeError(ErrorNumbers::BadFileMode);
  if (length < 0 || length > LongestText ||
      (open.mode == ChannelMode::Random && length > open.recordLength)) {
    throw RunTimeError(ErrorNumbers::IllegalFunctionCall);
  }
  if (position) CheckPosition(*position);
  const auto size = static_cast<std::size_t>(length);
  if (open.mode == ChannelMode::Binary) {
    const std::int64_t offset = position ? *position - 1 : open.nextByte;
    OnHost([&] { open.file.ReadAt(offset, size, data); });
    open.nextByte = offset + static_cast<std::int64_t>(data.size());
  } else {
    const std::int64_t record = position ? *position : open.nextRecord;
    OnHost([&] { open.file.ReadAt((record - 1) * open.recordLength, size, data); });
    open.nextRecord = record + 1;
  }
  // Bytes past the end of the file read as zero.
  data.resize(size, '\0');
}

void FileChannels::SeekFile(int channel, std::int32_t position) {
  OpenChannel& open = Channel(channel);
  CheckPosition(position);
  switch (open.mode) {
    case ChannelMode::Random:
      open.nextRecord = position;
      break;
    case ChannelMode::Input:
      open.buffer.clear();
      open.bufferIndex = 0;
      open.nextByte = position - 1;
      break;
    case ChannelMode::Binary:
      open.nextByte = position - 1;
      break;
    case ChannelMode::Output:
    case ChannelMode::Append:
      OnHost([&] { open.file.SeekTo(position - 1); });
      break;
  }
}

std::int32_t FileChannels::FileLength(int channel) {
  OpenChannel& open = Channel(channel);
  return ClampToInt32(OnHost([&] { return open.file.Size(); }));
}

std::int32_t FileChannels::FilePosition(int channel) {
  OpenChannel& open = Channel(channel);
  switch (open.mode) {
    case ChannelMode::Random:
      return ClampToInt32(open.nextRecord - 1);
    case ChannelMode::Input:
    case ChannelMode::Binary:
      return ClampToInt32(open.nextByte);
    case ChannelMode::Output:
    case ChannelMode::Append:
      break;
  }
  return ClampToInt32(OnHost([&] { return open.file.Offset(); }));
}

std::string FileChannels::ReadTextLine(int channel) {
  OpenChannel& open = Channel(channel);
  if (open.Writable()) throw RunTimeError(ErrorNumbers::InputPastEndOfFile);
  if (open.Readable()) throw RunTimeError(ErrorNumbers::BadFileMode);
  if (!open.PeekByte()) {
    throw RunTimeErrorOf(DosFinding{DosFinding::Kind::EndsBeforeLine, open.hostPath,
                                    std::to_string(open.linesRead)});
  }
  ++open.linesRead;
  // A line of another program's file may be of any length: the characters past the longest
  // text are skipped chunk by chunk, so memory stays bounded.
  std::string line;
  while (open.PeekByte()) {
    const std::string_view ahead = open.Ahead();
    const std::size_t end = std::min(ahead.find(CarriageReturn), ahead.size());
    // The line's part in this chunk, its NUL bytes left out, in runs between them.
    constexpr auto longest = static_cast<std::size_t>(LongestText);
    for (std::string_view part = ahead.substr(0, end); !part.empty() && line.size() < longest;) {
      const std::size_t run = std::min(part.find('\0'), part.size());
      line.append(part.substr(0, std::min(run, longest - line.size())));
      part.remove_prefix(std::min(run + 1, part.size()));
    }
    open.Skip(end);
    if (end < ahead.size()) {
      open.Skip(1);
      if (open.PeekByte() == LineFeed) open.Skip(1);
      break;
    }
  }
  return line;
}

void FileChannels::WriteTextLine(int channel, std::string_view text) {
  OpenChannel& open = Channel(channel);
  if (!open.Writable()) throw RunTimeError(ErrorNumbers::BadFileMode);
  std::string line(text);
  line += CarriageReturn;
  line += LineFeed;
  OnHost([&] { open.file.Write(line); });
}

bool CanOpenForReading(std::string_view name, const Environment& environment) {
  try {
    if (name.empty()) return false;
    const HostPath path = ToHostPath(name, environment);
    return path.outcome == PathOutcome::Mapped && HostCanOpenForReading(path.path);
  } catch (const std::exception&) {
    return false;
  }
}

bool ShareInstalled(std::string_view name, const Environment& environment) {
  const HostPath path = ToHostPath(name, environment);
  if (path.outcome == PathOutcome::UnmappedDrive) RaiseUnmappedDrive(name, environment);
  // The test opens the file as it is, creating nothing.
  return OnHost([&] { return HostShareInstalled(path.path); }, OpenContext{});
}

}  // namespace vigilor
