// Every file the program opens, in one table indexed by OpenedFileId: the channel it is opened
// on, the FileCode that names it in the handler's reports, what kind of entry it is (and so how
// the handler builds the name it shows), and the open's mode. A file is opened only through a
// FileOpening of its entry, which tells the handler the file as the opener first looks at it
// and opens that same name, so that a report cannot name another file than the one that failed.
// The kind of an entry decides at compile time how it may be opened.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/environment.h"
#include "dos/files.h"
#include "errors/step_runner.h"
#include "host/safe_name.h"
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

// What an entry is, and so where its name comes from and how it is opened.
enum class FileKind : std::uint8_t {
  Package,       // PackageDir + the entry's name, shown with PackageDir trimmed; opened by
                 // FileOpening on its channel
  OpenerNamed,   // a name that the opener builds (PCBOARD.DAT in the node's directory, the
                 // status file that its line 41 names), shown as it was opened; opened by
                 // FileOpening on its channel
  SharingProbe,  // a package file that the file-sharing test looks at on the host, on no
                 // channel (ProbeFileSharing)
  HandlerLog,    // the trimmed NodeDir + "\" + the entry's name; opened by the handler itself,
                 // which sets no FileCode
};

enum class OpenedFileId : std::uint8_t {
  Options,
  OptionsCheck,
  PackageText,
  NodeConfigCheck,
  NodeConfigWait,
  BbsConfig,
  NodeStatus,
  SharingTest,
  ErrorLog,
  StartUpErrorLog,
  Count,  // not a file: the number of entries
};
inline constexpr std::size_t OpenedFileCount = static_cast<std::size_t>(OpenedFileId::Count);

struct OpenedFile {
  OpenedFileId id;  // its own index, so that a row cannot stand at another's place
  FileKind kind;
  int channel;
  std::int16_t fileCode;
  std::string_view name{};  // the file's own name; empty when the opener gives all of it
  std::uint16_t modeWord = 0;
  int recordLength = 0;
  MissingFile missing = MissingFile::CreateEmpty;
};

inline constexpr auto OpenedFileTable = std::to_array<OpenedFile>({
    {.id = OpenedFileId::Options,
     .kind = FileKind::Package,
     .channel = OptionsChannel,
     .fileCode = FileCodes::Options,
     .name = "Tolvane.opt",
     .modeWord = FileModes::BinaryReadShared},
    // The configuration check reads it whole again, read and write.
    {.id = OpenedFileId::OptionsCheck,
     .kind = FileKind::Package,
     .channel = OptionsChannel,
     .fileCode = FileCodes::Options,
     .name = "Tolvane.opt",
     .modeWord = FileModes::BinaryReadWriteShared},
    {.id = OpenedFileId::PackageText,
     .kind = FileKind::Package,
     .channel = PackageTextChannel,
     .fileCode = FileCodes::PackageText,
     .name = "Tolvane.dat",
     .modeWord = FileModes::BinaryReadWriteShared},
    // A missing file is created empty here, so the package shows up as not configured.
    {.id = OpenedFileId::NodeConfigCheck,
     .kind = FileKind::Package,
     .channel = ConfigCheckChannel,
     .fileCode = FileCodes::NodeConfig,
     .name = "Tolvane.cfg",
     .modeWord = FileModes::RandomReadShared,
     .recordLength = NodeConfigRecordLength},
    // The wait's read of its node's record.
    {.id = OpenedFileId::NodeConfigWait,
     .kind = FileKind::Package,
     .channel = NodeConfigChannel,
     .fileCode = FileCodes::NodeConfig,
     .name = "Tolvane.cfg",
     .modeWord = FileModes::RandomReadWriteShared,
     .recordLength = NodeConfigRecordLength},
    // In the node's directory (NodeDir), in compatibility mode.
    {.id = OpenedFileId::BbsConfig,
     .kind = FileKind::OpenerNamed,
     .channel = BbsConfigChannel,
     .fileCode = FileCodes::BbsConfig,
     .name = "pcboard.dat",
     .modeWord = FileModes::InputCompatibility},
    // Named by line 41 of PCBOARD.DAT; a file of the running nodes, never created. Read and
    // write for DOS, so a node's deny write keeps it out; the host opens it for reading only.
    {.id = OpenedFileId::NodeStatus,
     .kind = FileKind::OpenerNamed,
     .channel = NodeStatusChannel,
     .fileCode = FileCodes::NodeStatus,
     .modeWord = FileModes::BinaryReadWriteShared,
     .missing = MissingFile::Refuse},
    // The test for file-sharing support, on the text file just opened.
    {.id = OpenedFileId::SharingTest,
     .kind = FileKind::SharingProbe,
     .channel = NoChannel,
     .fileCode = FileCodes::PackageText,
     .name = "Tolvane.dat"},
    // The configuration and wait units' instances append to it write-only.
    {.id = OpenedFileId::ErrorLog,
     .kind = FileKind::HandlerLog,
     .channel = ErrorLogChannel,
     .fileCode = FileCodes::None,
     .name = "TOLVANE.ERR",
     .modeWord = FileModes::AppendWriteShared},
    // The start-up unit's instance opens it read and write.
    {.id = OpenedFileId::StartUpErrorLog,
     .kind = FileKind::HandlerLog,
     .channel = ErrorLogChannel,
     .fileCode = FileCodes::None,
     .name = "TOLVANE.ERR",
     .modeWord = FileModes::AppendReadWriteShared},
});

constexpr const OpenedFile& OpenedFileOf(OpenedFileId id) {
  return OpenedFileTable[static_cast<std::size_t>(id)];
}

// Every id has its row, at its own place; only the sharing probe has no channel, and only the
// handler's log no FileCode.
constexpr bool EveryRowInItsPlace() {
  if (OpenedFileTable.size() != OpenedFileCount) return false;
  for (std::size_t index = 0; index < OpenedFileTable.size(); ++index) {
    const OpenedFile& file = OpenedFileTable[index];
    if (static_cast<std::size_t>(file.id) != index ||
        (file.channel == NoChannel) != (file.kind == FileKind::SharingProbe) ||
        (file.fileCode == FileCodes::None) != (file.kind == FileKind::HandlerLog)) {
      return false;
    }
  }
  return true;
}
static_assert(EveryRowInItsPlace());

constexpr bool NamedByPackageDir(FileKind kind) {
  return kind == FileKind::Package || kind == FileKind::SharingProbe;
}

// The handler finds a file's name by its code alone, so every entry of one code must be named
// the same way.
constexpr bool OneNamePerFileCode() {
  for (const OpenedFile& file : OpenedFileTable) {
    for (const OpenedFile& other : OpenedFileTable) {
      if (file.fileCode == other.fileCode &&
          (NamedByPackageDir(file.kind) != NamedByPackageDir(other.kind) ||
           file.name != other.name)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(OneNamePerFileCode());

// The entry that FileCode names in reports; nullptr for a code of no entry ("????????.???").
const OpenedFile* FileOfCode(std::int16_t fileCode);

namespace detail {
// Never defined: a call of it in a constant evaluation fails the build there.
void AnEntryOfAnotherKind();
}  // namespace detail

// An id that names an entry of the kind given, as checked where it is written: an id of
// another kind does not build.
template <FileKind Kind>
struct FileOfKind {
  // Implicit, so that a caller passes the id itself.
  consteval FileOfKind(OpenedFileId file) : id(file) {
    if (OpenedFileOf(file).kind != Kind) detail::AnEntryOfAnotherKind();
  }
  OpenedFileId id;
};
using PackageFile = FileOfKind<FileKind::Package>;
using OpenerNamedFile = FileOfKind<FileKind::OpenerNamed>;
using SharingProbeFile = FileOfKind<FileKind::SharingProbe>;

// The opener's report of a file that is not there: the ending it is, the name as the report
// shows it (from the name looked for), and the report itself, which ends the run.
struct MissingFileReport {
  EndingId ending;
  NameSource source;  // where the name's bytes come from: the environment, or the BBS's files
  std::string (*shownName)(std::string_view name);
  void (*report)(ProgramState& state, const std::string& name);
};

// What the report of a missing file says on standard error after "vigilor: ": the name as
// shown, made safe as its source's names are, and where it was looked for or why a file that
// is there cannot be read.
std::string MissingFileCause(std::string_view shownName, NameSource source,
                             const Environment& environment);

// One open of a file of the table. It tells the handler which file a run-time error from here
// on concerns (FileCode, and the name as opened): a package file at once, where the opener
// first looks at it (its exists test, its missing-file report), a file that the opener names
// at its open (the look for a BBS file and its report still concern the file before). Open
// then opens that same name, with the entry's channel and mode, as one guarded step.
class FileOpening {
 public:
  // A package file, named by PackageDir.
  FileOpening(ProgramState& state, PackageFile file);
  // A file whose name the opener builds.
  FileOpening(ProgramState& state, OpenerNamedFile file, std::string name);

  // The name the file is opened under (not trimmed).
  const std::string& Name() const { return name_; }
  // The opener's look for the file: a file that is not there is the report's ending.
  void EndIfMissing(StepRunner& steps, const MissingFileReport& report);
  // Opens it on the entry's channel, as the runner opens files; without a runner as a guarded
  // step, a sharing conflict retried by the handler.
  void Open(StepRunner& steps);
  void Open();
  // The look, then the open: how an opener opens a file that may be missing.
  void OpenOrReport(StepRunner& steps, const MissingFileReport& report) {
    EndIfMissing(steps, report);
    Open(steps);
  }

 private:
  FileOpening(ProgramState& state, const OpenedFile& file, std::string name);

  ProgramState& state_;
  const OpenedFile& file_;
  std::string name_;
};

// The file-sharing test on the package file, as one step; the handler is told the file first,
// as by a FileOpening.
bool ProbeFileSharing(ProgramState& state, SharingProbeFile file, StepRunner& steps);
bool ProbeFileSharing(ProgramState& state, SharingProbeFile file);

}  // namespace vigilor
