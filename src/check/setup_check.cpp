#include "check/setup_check.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "check/check_steps.h"
#include "check/host_findings.h"
#include "check/quiet_host.h"
#include "config/node_config_file.h"
#include "config/options_file.h"
#include "config/package_directory.h"
#include "config/package_text_file.h"
#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "dos/run_time_services.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "host/host_error.h"
#include "host/host_facts.h"
#include "host/host_paths.h"
#include "host/safe_name.h"
#include "layout/node_status_layout.h"
#include "nodewait/node_status_file.h"
#include "nodewait/node_wait.h"
#include "prompt/usage_screen.h"
#include "state/endings.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

std::string Hex(unsigned byte) {
  std::array<char, sizeof("0xFF")> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", byte & 0xFFu);
  return text.data();
}

// A status letter as a byte and, when it prints, as the letter.
std::string LetterText(std::uint8_t letter) {
  constexpr std::uint8_t FirstPrinted = 0x21;
  constexpr std::uint8_t LastPrinted = 0x7E;
  // A space (0x20) lies just below the range and shows as bare 0x20, while 0x41 shows as 0x41 'A'.
  const bool printed = letter >= FirstPrinted && letter <= LastPrinted;
  return Hex(letter) + (printed ? " '" + std::string(1, static_cast<char>(letter)) + "'" : "");
}

// The verdict's line: the exit code, the cause and what the wait shows for it.
std::string VerdictLine(const Verdict& verdict) {
  std::string line = "verdict: exit " + std::to_string(verdict.exitCode) + ": " + verdict.cause;
  if (!verdict.ending) return line;
  const Ending& ending = EndingOf(*verdict.ending);
  if (ending.id == EndingId::NodeNotConfigured) {
    return line + ": " + std::string(ending.meaning) + " " + QuotedText(UsageWindowLines().front());
  }
  if (ending.screenText.empty() || ending.id == EndingId::FileMissing) {
    return line + ": " + std::string(ending.meaning);
  }
  return line + ": a wait shows " + QuotedText(TrimText(ending.screenText));
}

// A file the check has opened, for the findings about the host beneath it.
struct LookedAtFile {
  std::string label;
  std::string hostPath;
  std::string shown;     // the host path as the report shows it
  bool reached = false;  // the check read it
};

// True when the host can be asked about the file without a share that may not answer: the
// check read it, or it lies on a local file system.
bool MayBeAsked(const LookedAtFile& file) {
  if (file.reached) return true;
  const std::optional<FileSystemFacts> facts = HostFileSystemOf(file.hostPath);
  return facts && facts->kind == FileSystemKind::Local;
}

// A DOS name's host path, if it has one, and as the report shows it: the path made safe, or
// why there is none.
struct MappedName {
  std::optional<std::string> path;
  std::string shown;
};

class SetupCheck {
 public:
  SetupCheck(const Environment& environment, std::int16_t node)
      : services_(host_, environment, {}), state_(services_), steps_(state_), node_(node) {}

  SetupReport Run();

 private:
  // The wait's reading sequences in the order a run takes them, so that the first fault is
  // the one a wait meets. Each says whether the next one that needs its answer can go on.
  void PackageDirectory();
  void MappedDrivesInForce();
  bool Options();
  void PackageTextAndSharing();
  bool NodeConfig();
  void OptionsCheck();
  bool NodeRecord();
  bool BbsConfig();
  void NodeStatusFile();
  void NodeStatusLines(const NodeWatch& watch, const NodeStatus& status);
  void NodeRecordAge();
  void ErrorLogPlaces(bool recordRead);

  void Say(std::string line) { lines_.push_back(std::move(line)); }
  // Runs a part of the check; a fault stops it, is said on the line of the file it concerns
  // and, the first one only, is the verdict: that is where a wait would end.
  template <class Part>
  bool Attempt(std::string_view file, Part&& part) {
    try {
      part();
      return true;
    } catch (const CheckStop& stop) {
      Say(std::string(file) + ": " + stop.verdict.cause);
      if (!verdict_) verdict_ = stop.verdict;
      return false;
    }
  }
  // The host path that the program maps a DOS name to, or why there is none.
  MappedName HostPathOf(const std::string& name) const;
  // A DOS name and its host path; a host path alone.
  std::string AsWrittenAndMapped(const std::string& name, NameSource source) const {
    const std::string mapped = HostPathOf(name).shown;
    return IsHostPath(name) ? mapped : QuotedText(name, source) + " = " + mapped;
  }
  // The label and host path of a package file, kept for the host findings.
  std::string Looked(const std::string& label, const std::string& name) {
    MappedName mapped = HostPathOf(name);
    looked_.push_back({label, mapped.path.value_or(mapped.shown), mapped.shown});
    return label + ": " + looked_.back().shown;
  }
  std::string PackageFileName(OpenedFileId id) const {
    return state_.PackageDir + std::string(OpenedFileOf(id).name);
  }

  const Environment& environment() const { return services_.environment; }

  QuietHost host_;
  RunTimeServices services_;
  ProgramState state_;
  CheckSteps steps_;
  std::int16_t node_;
  std::vector<std::string> lines_;
  std::optional<Verdict> verdict_;
  std::vector<LookedAtFile> looked_;
  std::string statusName_;
  std::optional<NodeWatch> watch_;
  std::optional<NodeStatus> firstStatus_;  // as the check first read it
  std::string statusHostPath_;
};

MappedName SetupCheck::HostPathOf(const std::string& name) const {
  const auto found = [](std::string path) {
    std::string shown = SafeName(path);
    return MappedName{std::move(path), std::move(shown)};
  };
  try {
    const HostPath mapped = ToHostPath(name, environment());
    if (mapped.outcome == PathOutcome::UnmappedDrive) {
      return {std::nullopt, "(no host path: drive " + SafeName(UpperCase(name.substr(0, 1))) +
                                ": is not in TOLVANE_DRIVES)"};
    }
    // A name without a directory is found in the working directory.
    if (IsHostPath(mapped.path) || mapped.path.find(':') != std::string::npos) {
      return found(mapped.path);
    }
    const std::string working = HostWorkingDirectory();
    return found(working.empty()
                     ? mapped.path
                     : working + std::string(1, HostPathSeparator(working)) + mapped.path);
  } catch (const RunTimeError& error) {
    return {std::nullopt, "(no host path: " + VerdictOf(error).cause + ")"};
  }
}

void SetupCheck::PackageDirectory() {
  const PackageDirFound found = FindPackageDirectory(state_);
  std::string how;
  switch (found.by) {
    case PackageDirFoundBy::Tolvane:
      how = "from TOLVANE=" + SafeName(environment().EnvironmentValue("TOLVANE"));
      break;
    case PackageDirFoundBy::PathEntry:
      how = "from the PATH entry " + QuotedText(found.pathEntry, NameSource::Host) +
            ", which holds Tolvane.exe and Tolvane.dat";
      break;
    case PackageDirFoundBy::CurrentDirectory:
      how = "the current directory: neither TOLVANE nor a PATH entry names one";
      break;
  }
  const std::string shown = state_.PackageDir.empty()
                                ? SafeName(HostWorkingDirectory())
                                : AsWrittenAndMapped(state_.PackageDir, NameSource::Host);
  Say("package directory: " + shown + " (" + how + ")");
  Say(state_.NoShareFlag ? "NS: given in TOLVANE: a wait goes on without file sharing"
                         : "NS: not given in TOLVANE: a wait needs file sharing");
  MappedDrivesInForce();
}

void SetupCheck::MappedDrivesInForce() {
  const std::optional<std::vector<MappedDrive>> drives = MappedDrives(environment());
  if (!drives) {
    Say("TOLVANE_DRIVES: not used here: DOS paths are the system's own");
    return;
  }
  const std::string value = environment().EnvironmentValue("TOLVANE_DRIVES");
  if (drives->empty()) {
    Say(value.empty() ? "TOLVANE_DRIVES: not set: a DOS path with a drive letter names no file"
                      : "TOLVANE_DRIVES=" + SafeName(value) + ": no LETTER=directory entry in it");
  }
  for (const MappedDrive& drive : *drives) {
    const PathKind kind = HostPathKind(drive.directory);
    std::string found = kind == PathKind::Directory ? "a directory"
                        : kind == PathKind::Nothing ? "missing"
                                                    : "not a directory";
    // A look that fails for another reason than a missing name says nothing of the directory.
    if (kind == PathKind::Nothing) {
      if (const std::optional<HostCause> why = HostPathLookFailure(drive.directory)) {
        found = "cannot be looked at: " + CauseText(*why);
      }
    }
    Say("TOLVANE_DRIVES: " + SafeName(std::string(1, drive.letter)) +
        ": = " + SafeName(drive.directory) + ": " + found);
  }
}

bool SetupCheck::Options() {
  const std::string label = Looked("Tolvane.opt", PackageFileName(OpenedFileId::Options));
  return looked_.back().reached = Attempt("Tolvane.opt", [&] {
           ReadOptionsRecord(state_, steps_);
           Say(label + ": " + std::to_string(OptionsRecordLength) + " bytes, version tag " +
               QuotedText(state_.options.VersionTag()));
         });
}

void SetupCheck::PackageTextAndSharing() {
  const std::string label = Looked("Tolvane.dat", PackageFileName(OpenedFileId::PackageText));
  FileChannels& files = services_.files;
  const int channel = OpenedFileOf(OpenedFileId::PackageText).channel;
  const bool opened = Attempt("Tolvane.dat", [&] {
    OpenTextFileInPackage(state_, steps_);
    Say(label + ": " + std::to_string(steps_([&] { return files.FileLength(channel); })) +
        " bytes");
  });
  looked_.back().reached = opened;
  if (!opened) return;
  // As the wait makes it: with the text file open. It takes a read lock on a byte far above
  // the sharing byte for a moment, and lets it go.
  const std::string sharing =
      "file sharing: " + HostPathOf(PackageFileName(OpenedFileId::SharingTest)).shown;
  Attempt("file sharing", [&] {
    if (ProbeFileSharing(state_, OpenedFileId::SharingTest, steps_)) {
      Say(sharing + ": a lock taken through one open is seen through another: sharing works");
    } else if (state_.NoShareFlag || NetWareShellPresent()) {
      Say(sharing + ": no locks on this file system: waived by NS");
    } else {
      const EndingId ending = EndingId::NoFileSharing;
      steps_.End({ending, "no locks on this file system"}, [] {});
    }
  });
  files.CloseFile(channel);
}

bool SetupCheck::NodeConfig() {
  const std::string label = Looked("Tolvane.cfg", PackageFileName(OpenedFileId::NodeConfigCheck));
  return looked_.back().reached = Attempt("Tolvane.cfg", [&] {
           const std::int32_t length = CheckNodeRecords(state_, steps_);
           Say(label + ": " + std::to_string(length) + " bytes, " +
               std::to_string(ConfiguredNodeCount(length)) + " node records");
         });
}

void SetupCheck::OptionsCheck() {
  Attempt("Tolvane.opt", [&] { CheckOptionsRecord(state_, steps_); });
}

bool SetupCheck::NodeRecord() {
  const std::string node = "node " + std::to_string(node_);
  return Attempt("Tolvane.cfg", [&] {
    // Any limit in range: the check asks only about the node.
    ReadNodeRecord(state_, node_, 0, steps_);
    const std::string nodeDir = TrimText(state_.nodeConfig.NodeDir());
    Say(node + ": NodeDir " + QuotedText(nodeDir) + " = " + HostPathOf(nodeDir).shown);
  });
}

bool SetupCheck::BbsConfig() {
  const std::string name = AppendToDirectory(TrimText(state_.nodeConfig.NodeDir()),
                                             OpenedFileOf(OpenedFileId::BbsConfig).name);
  const std::string label = Looked("PCBOARD.DAT", name);
  return looked_.back().reached = Attempt("PCBOARD.DAT", [&] {
           const std::string line41 =
               ReadStatusFileLine(state_, state_.nodeConfig.NodeDir(), steps_);
           statusName_ = NodeStatusFileName(line41);
           Say(label + ": line " + std::to_string(StatusFileLine) + " " + QuotedText(line41) +
               " names " + AsWrittenAndMapped(statusName_, NameSource::DosFile));
         });
}

void SetupCheck::NodeStatusFile() {
  const std::string label = Looked("node-status file", statusName_);
  looked_.back().reached = Attempt("node-status file", [&] {
    CheckNodeStatusFile(state_, statusName_, steps_);
    watch_ = OpenNodeStatusFile(state_, statusName_, node_, steps_);
    const NodeStatus& status = ReadNodeStatus(state_, *watch_, steps_);
    firstStatus_ = status;
    statusHostPath_ = looked_.back().hostPath;
    NodeStatusLines(*watch_, status);
    if (!status.known) {
      steps_.End({EndingId::TimeLimit,
                  "no wait can end before the file holds node " + std::to_string(node_)},
                 [] {});
    }
  });
}

void SetupCheck::NodeStatusLines(const NodeWatch& watch, const NodeStatus& status) {
  const std::string label = "node-status file: " + looked_.back().shown;
  const std::string node = "node " + std::to_string(node_);
  const std::int32_t length = steps_([&] { return services_.files.FileLength(watch.Channel); });
  if (!watch.placed) {
    Say(label + ": " + std::to_string(length) + " bytes, too short for its header: " + node +
        " reads as unknown");
    return;
  }
  const NodePlacement& placement = watch.placement;
  Say(label + ": " + std::to_string(length) +
      " bytes, header: " + std::to_string(watch.header.nodeCount) + " nodes, records of " +
      std::to_string(watch.header.recordSize) + " bytes");
  if (!status.known) {
    Say(label + ": " + node + "'s bitmap byte (at " + std::to_string(placement.bitPosition) +
        ") or status letter (at " + std::to_string(placement.recordPosition) +
        ") lies past the end: unknown");
    return;
  }
  const std::string bit = placement.listed ? "bitmap byte " + Hex(status.bitmapByte) + " at " +
                                                 std::to_string(placement.bitPosition) + ", bit " +
                                                 std::to_string(placement.bitNumber) +
                                                 (status.active != 0 ? ": active" : ": not active")
                                           : "not in the header's count: never active";
  Say(label + ": " + node + ": " + bit + "; status letter " + LetterText(status.statusLetter) +
      " at " + std::to_string(placement.recordPosition) + ": " + QuotedText(TrimText(status.text)) +
      ": " + (NodeCountsAsDown(status) ? "down" : "up"));
}

// How long the node's record may have stood as it is: when the status file was last written,
// and whether the node's bytes changed while the check looked. A node that shows "up" in a
// file nobody has written for hours may be one that crashed. Never a fault.
void SetupCheck::NodeRecordAge() {
  if (!watch_ || !firstStatus_) return;
  const std::string node = "node " + std::to_string(node_);
  std::string line = "node-status file: " + SafeName(statusHostPath_) + ": ";
  const std::optional<double> age = HostSecondsSinceWritten(statusHostPath_);
  line += age ? "last written " + std::to_string(static_cast<long long>(*age)) + " seconds ago"
              : "when it was last written cannot be told";
  try {
    const NodeStatus& again = ReadNodeStatus(state_, *watch_, steps_);
    const bool same = again.known == firstStatus_->known &&
                      again.bitmapByte == firstStatus_->bitmapByte &&
                      again.statusLetter == firstStatus_->statusLetter;
    line += same ? "; " + node + "'s bytes did not change while the check looked"
                 : "; " + node + "'s bytes changed while the check looked";
  } catch (const CheckStop& stop) {
    line += "; read again: " + stop.verdict.cause;
  }
  Say(line);
}

// Where a wait's error would be logged: before the node's record in the root of the current
// drive (the host's root where no mapped drive holds the working directory), after it in the
// node's directory.
void SetupCheck::ErrorLogPlaces(bool recordRead) {
  const auto place = [&](const std::string& name) {
    if (!name.starts_with('\\')) return AsWrittenAndMapped(name, NameSource::DosFile);
    const std::string path = ErrorLogHostPath(name, environment());
    const bool hostRoot = IsHostPath(path) && path.rfind('/') == 0;
    return name + ", in the root of the current drive: " + SafeName(path) +
           (hostRoot ? " (the host's root: no mapped drive holds the working directory)" : "");
  };
  Say("error log: before the node's record: " + place(ErrorLogNameFor({})));
  if (recordRead) Say("error log: after it: " + place(ErrorLogName(state_)));
}

SetupReport SetupCheck::Run() {
  PackageDirectory();
  const bool options = Options();
  PackageTextAndSharing();
  const bool configured = NodeConfig();
  if (options) OptionsCheck();
  const bool recordRead = configured && NodeRecord();
  if (recordRead && BbsConfig()) NodeStatusFile();
  ErrorLogPlaces(recordRead);
  for (const LookedAtFile& file : looked_) {
    for (std::string& line : FileSystemFindings(file.label, file.hostPath, file.shown)) {
      Say(std::move(line));
    }
  }
  for (const LookedAtFile& file : looked_) {
    // A look at a file that the check could not read through its share may never be answered.
    Say(MayBeAsked(file) ? HolderFinding(file.label, file.hostPath, file.shown)
                         : "holders: " + file.label + " " + file.shown +
                               ": not asked, since the check could not read it");
  }
  for (std::string& line : MarksFindings()) Say(std::move(line));
  NodeRecordAge();
  services_.files.CloseAllFiles();
  if (verdict_) {
    Say(VerdictLine(*verdict_));
  } else {
    Say("verdict: exit " + std::to_string(ExitCodes::Answered) + ": a wait on node " +
        std::to_string(node_) + " could start now");
  }
  return {std::move(lines_), verdict_ ? verdict_->exitCode : ExitCodes::Answered};
}

}  // namespace

// Builds a new SetupCheck for each call, so no finding, verdict or open channel number is carried
// over in its members from an earlier check.
SetupReport CheckSetUp(const Environment& environment, std::int16_t node) {
  return SetupCheck(environment, node).Run();
}

}  // namespace vigilor
