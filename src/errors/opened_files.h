// Every file the program opens, in one table: the channel it is opened on, the FileCode that
// names it in the handler's reports, how the handler builds the name it shows, the location
// code in force when it is opened, and the open's mode. A file is opened only through a
// FileOpening of its entry, which tells the handler the file as the opener first looks at it
// and opens that same name, so that a report cannot name another file than the one that failed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/files.h"
#include "layout/package_records.h"
#include "state/error_state.h"

namespace vigilor {

struct ProgramState;

inline constexpr int NoChannel = 0;  // the sharing test looks at the file on the host alone
inline constexpr int OptionsChannel = 2;
inline constexpr int BbsConfigChannel = 3;
inline constexpr int NodeStatusChannel = 4;
inline constexpr int ErrorLogChannel = 5;
inline constexpr int NodeConfigChannel = 7;
inline constexpr int ConfigCheckChannel = 8;
inline constexpr int PackageTextChannel = 10;

// Where a file's name comes from, and so how the handler shows it.
enum class NamedBy {
  PackageDir,  // PackageDir + the entry's name; shown with PackageDir trimmed
  NodeDir,     // the trimmed NodeDir + "\" + the entry's name (the error log)
  Opener,      // a name that the opener builds (PCBOARD.DAT in the node's directory, the
               // status file that its line 41 names); shown as it was opened
};

struct OpenedFile {
  int channel;
  std::int16_t fileCode;  // FileCodes::None: the handler's own log, which sets no code
  NamedBy namedBy;
  std::string_view name{};  // the file's own name; empty when the opener gives all of it
  std::int16_t location = LocationCodes::Caller;  // the opener's code, or LocationCodes::Caller
  std::uint16_t modeWord = 0;
  int recordLength = 0;
  MissingFile missing = MissingFile::CreateEmpty;
};

namespace OpenedFiles {
inline constexpr OpenedFile Options{.channel = OptionsChannel,
                                    .fileCode = FileCodes::Options,
                                    .namedBy = NamedBy::PackageDir,
                                    .name = "Tolvane.opt",
                                    .location = LocationCodes::Caller,
                                    .modeWord = FileModes::BinaryReadShared};
// The configuration check reads it whole again, read and write.
inline constexpr OpenedFile OptionsCheck{.channel = OptionsChannel,
                                         .fileCode = FileCodes::Options,
                                         .namedBy = NamedBy::PackageDir,
                                         .name = "Tolvane.opt",
                                         .location = LocationCodes::CheckConfiguration,
                                         .modeWord = FileModes::BinaryReadWriteShared};
inline constexpr OpenedFile PackageText{.channel = PackageTextChannel,
                                        .fileCode = FileCodes::PackageText,
                                        .namedBy = NamedBy::PackageDir,
                                        .name = "Tolvane.dat",
                                        .location = LocationCodes::Caller,
                                        .modeWord = FileModes::BinaryReadWriteShared};
// The test for file-sharing support, on the text file just opened.
inline constexpr OpenedFile SharingTest{.channel = NoChannel,
                                        .fileCode = FileCodes::PackageText,
                                        .namedBy = NamedBy::PackageDir,
                                        .name = "Tolvane.dat",
                                        .location = LocationCodes::MainSequence};
// A missing file is created empty here, so the package shows up as not configured.
inline constexpr OpenedFile NodeConfigCheck{.channel = ConfigCheckChannel,
                                            .fileCode = FileCodes::NodeConfig,
                                            .namedBy = NamedBy::PackageDir,
                                            .name = "Tolvane.cfg",
                                            .location = LocationCodes::CheckConfiguration,
                                            .modeWord = FileModes::RandomReadShared,
                                            .recordLength = NodeConfigRecordLength};
// The wait's read of its node's record; a wait for up has set its code on entry.
inline constexpr OpenedFile NodeConfigWait{.channel = NodeConfigChannel,
                                           .fileCode = FileCodes::NodeConfig,
                                           .namedBy = NamedBy::PackageDir,
                                           .name = "Tolvane.cfg",
                                           .location = LocationCodes::Caller,
                                           .modeWord = FileModes::RandomReadWriteShared,
                                           .recordLength = NodeConfigRecordLength};
// In the node's directory (NodeDir), in compatibility mode.
inline constexpr OpenedFile BbsConfig{.channel = BbsConfigChannel,
                                      .fileCode = FileCodes::BbsConfig,
                                      .namedBy = NamedBy::Opener,
                                      .name = "pcboard.dat",
                                      .location = LocationCodes::Caller,
                                      .modeWord = FileModes::InputCompatibility};
// Named by line 41 of PCBOARD.DAT; a file of the running nodes, never created. Read and write
// for DOS, so a node's deny write keeps it out; the host opens it for reading only.
inline constexpr OpenedFile NodeStatus{.channel = NodeStatusChannel,
                                       .fileCode = FileCodes::NodeStatus,
                                       .namedBy = NamedBy::Opener,
                                       .location = LocationCodes::Caller,
                                       .modeWord = FileModes::BinaryReadWriteShared,
                                       .missing = MissingFile::Refuse};
// Opened by the handler itself, never through a FileOpening; the start-up unit's instance
// opens it read and write (AppendReadWriteShared).
inline constexpr OpenedFile ErrorLog{.channel = ErrorLogChannel,
                                     .fileCode = FileCodes::None,
                                     .namedBy = NamedBy::NodeDir,
                                     .name = "TOLVANE.ERR",
                                     .location = LocationCodes::Caller,
                                     .modeWord = FileModes::AppendWriteShared};
}  // namespace OpenedFiles

inline constexpr std::array<const OpenedFile*, 9> OpenedFileTable{
    &OpenedFiles::Options,     &OpenedFiles::OptionsCheck,    &OpenedFiles::PackageText,
    &OpenedFiles::SharingTest, &OpenedFiles::NodeConfigCheck, &OpenedFiles::NodeConfigWait,
    &OpenedFiles::BbsConfig,   &OpenedFiles::NodeStatus,      &OpenedFiles::ErrorLog};

// The handler finds a file's name by its code alone, so every entry of one code must be named
// the same way.
constexpr bool OneNamePerFileCode() {
  for (const OpenedFile* file : OpenedFileTable) {
    for (const OpenedFile* other : OpenedFileTable) {
      if (file->fileCode == other->fileCode &&
          (file->namedBy != other->namedBy || file->name != other->name)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(OneNamePerFileCode());

// The entry that FileCode names in reports; nullptr for a code of no entry ("????????.???").
const OpenedFile* FileOfCode(std::int16_t fileCode);

// One open of a file of the table. Made where the opener first looks at the file (its exists
// test, its missing-file report), it tells the handler at once which file a run-time error
// from here on concerns (FileCode, and the name as opened); Open then opens that same name,
// with the entry's channel and mode, as one guarded step.
class FileOpening {
 public:
  // A file named by PackageDir.
  FileOpening(ProgramState& state, const OpenedFile& file);
  // A file whose name the opener builds.
  FileOpening(ProgramState& state, const OpenedFile& file, std::string name);

  // The name the file is opened under (not trimmed).
  const std::string& Name() const { return name_; }
  // Opens it on the entry's channel; a sharing conflict is retried by the handler.
  void Open();
  // The file-sharing test on the file, for the one entry without a channel.
  bool ShareInstalled();

 private:
  ProgramState& state_;
  const OpenedFile& file_;
  std::string name_;
};

}  // namespace vigilor
