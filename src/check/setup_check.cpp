/*
 * Rehearses the start of a wait on one node and reports, step by step, what it would meet and the
 * exit code it would end with. Run drives the steps; they add text with Say and record trouble
 * with Fault, which keeps the earliest. Look opens a file for a step and remembers it in looked_,
 * so that the file system and holder findings can follow once the steps are over. Results pass
 * between steps through members: the package directory leads to the node's record, that to the
 * node's directory, and that to the node-status file's name, so the order of calls matters.
 */
#include "check/setup_check.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "check/host_findings.h"
#include "check/quiet_host.h"
#include "config/node_config_file.h"
#include "config/package_directory.h"
#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "dos/run_time_services.h"
#include "errors/opened_files.h"
#include "host/host_error.h"
#include "host/host_facts.h"
#include "host/host_paths.h"
#include "layout/node_status_layout.h"
#include "nodewait/node_status_file.h"
#include "state/exit_codes.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

std::string ErrorText(int errorNumber) {
  return "run-time error " + std::to_string(errorNumber) + " (" +
         std::string(ErrorMeaning(errorNumber)) + ")";
}

std::string Hex(unsigned byte) {
  // Five characters fit "0x", two digits and the closing NUL. The mask holds the number to two
  // digits: 0x1C3 prints as 0xC3.
  std::array<char, 5> text{};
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

// What a wait would end with, from the first step of the run that ends it.
struct Verdict {
  // Either one of ExitCodes or the number of the run-time error that stopped the step.
  int exitCode;
  std::string why;
};

// A file the check has opened, for the findings about the host beneath it.
struct LookedAtFile {
  std::string label;
  std::string hostPath;
};

// One check of one node. An object serves a single Run, because the steps fill its members as they
// go and Run moves the findings out at the end.
class SetupCheck {
 public:
  SetupCheck(const Environment& environment, std::int16_t node)
      : services_(host_, environment, {}), state_(services_), node_(node) {}

  SetupReport Run();

 private:
  // The steps in the order a run takes them, so that the first fault is the one a wait meets.
  // Each says whether the next one that needs its answer can go on.
  void PackageDirectory();
  void MappedDrivesInForce();
  bool Options();
  bool PackageText();
  void Sharing();
  bool NodeConfig();
  void OptionsTag();
  bool NodeRecord();
  bool BbsConfig();
  void NodeStatusFile();
  void NodeInStatusFile(std::int32_t length);

  void Say(std::string line) { lines_.push_back(std::move(line)); }
  // Keeps the first fault only: that is where a wait would end.
  bool Fault(int exitCode, std::string why) {
    // The result is false whether or not this fault was kept, so a step can record it and stop in
    // one return statement.
    if (!verdict_) verdict_ = Verdict{exitCode, std::move(why)};
    return false;
  }
  // The host path that the program maps a DOS name to, or why there is none.
  std::string HostPathOf(const std::string& name) const;
  // A DOS name and its host path; a host path alone.
  std::string AsWrittenAndMapped(const std::string& name) const {
    // A name that is already a host path is not shown twice; any other is shown as "name" = path.
    return IsHostPath(name) ? HostPathOf(name) : Quoted(name) + " = " + HostPathOf(name);
  }
  // Runs one service step; a run-time error is the fault it would be in a wait.
  template <class Step>
  bool Attempt(const std::string& what, Step&& step) {
    // Only a RunTimeError becomes a finding; an exception of another type passes through and ends
    // the check.
    try {
      step();
      return true;
    } catch (const RunTimeError& error) {
      return Failed(what, error);
    }
  }
  bool Failed(const std::string& what, const RunTimeError& error);
  // The exists test of the wait where it makes one, then its open on the entry's channel,
  // never creating the file.
  enum class ExistsTest { First, None };
  // On true the file is open on file.channel, for the caller to read and close, and looked_.back()
  // is its entry. On false a fault has been recorded, so callers only need to return.
  bool Look(const OpenedFile& file, const std::string& label, const std::string& name,
            int missingExitCode, const std::string& missingWhy,
            ExistsTest test = ExistsTest::First);

  const Environment& environment() const { return services_.environment; }

  // These three are built from one another, and members are built in the order of declaration:
  // host_, then services_, then state_. Keep that order.
  QuietHost host_;
  RunTimeServices services_;
  ProgramState state_;
  std::int16_t node_;
  std::vector<std::string> lines_;
  // Empty for as long as no step has found a fault; Run reads that as a wait that could start.
  std::optional<Verdict> verdict_;
  // In the order of looking. The steps take back() as the file they have just opened, so nothing
  // else may be added between a Look and its use.
  std::vector<LookedAtFile> looked_;
  // Set by NodeConfig from the length of Tolvane.cfg and compared with node_ in NodeRecord.
  std::int32_t configuredNodes_ = 0;
  // Set by NodeRecord, and the directory in which BbsConfig looks for PCBOARD.DAT.
  std::string nodeDir_;
  std::string statusName_;
};

// A name that cannot be mapped gives a reason in parentheses instead of a path, and a RunTimeError
// is turned into such a reason too. That lets callers put the result straight into a finding
// without an Attempt around it.
std::string SetupCheck::HostPathOf(const std::string& name) const {
  try {
    const HostPath mapped = ToHostPath(name, environment());
    if (mapped.outcome == PathOutcome::UnmappedDrive) {
      return "(no host path: drive " + UpperCase(name.substr(0, 1)) + ": is not in TOLVANE_DRIVES)";
    }
    // A name without a directory is found in the working directory.
    if (IsHostPath(mapped.path) || mapped.path.find(':') != std::string::npos) return mapped.path;
    // Reached for a relative path without a colon: "a.cfg" in /srv/node becomes /srv/node/a.cfg.
    // When the working directory cannot be had, the relative path is shown as it is.
    const std::string working = HostWorkingDirectory();
    return working.empty() ? mapped.path
                           : working + std::string(1, HostPathSeparator(working)) + mapped.path;
  } catch (const RunTimeError& error) {
    return "(no host path: " + ErrorText(error.ErrorNumber()) +
           (error.Cause() ? ": " + CauseText(*error.Cause()) : "") + ")";
  }
}

bool SetupCheck::Failed(const std::string& what, const RunTimeError& error) {
  const int errorNumber = error.ErrorNumber();
  // The host's own words for it, where the failure came from a host call.
  const std::string cause = error.Cause() ? " (" + CauseText(*error.Cause()) + ")" : "";
  // A refusal gets wording of its own, since a wait retries on it before giving up. With other
  // errors the finding says that the wait ends at once with that number.
  if (errorNumber == ErrorNumbers::PermissionDenied) {
    Say(what + ": held by another program now (" + ErrorText(errorNumber) + ")" + cause);
    return Fault(errorNumber, what +
                                  " is held by another program now: a wait retries every 5 "
                                  "seconds and ends with 70 after 40 tries");
  }
  Say(what + ": " + ErrorText(errorNumber) + cause);
  return Fault(errorNumber, what + ": " + ErrorText(errorNumber) + ", which a wait ends with");
}

bool SetupCheck::Look(const OpenedFile& file, const std::string& label, const std::string& name,
                      int missingExitCode, const std::string& missingWhy, ExistsTest test) {
  const std::string hostPath = HostPathOf(name);
  // Looked at before any open, so that a missing file is reported with the step's own exit code
  // rather than a run-time error. A reason in parentheses from HostPathOf ordinarily names no file
  // either, and so shows up here as not found, with the reason in the line.
  if (HostPathKind(hostPath) == PathKind::Nothing) {
    Say(label + ": " + hostPath + ": not found");
    return Fault(missingExitCode, missingWhy);
  }
  // Added before the tests below, so that a file which is there but refuses to open still gets its
  // file system and holder findings, where the cause may show.
  looked_.push_back({label, hostPath});
  if (test == ExistsTest::First && !FileExists(name, environment())) {
    // The exists test is an open for reading: a file held against reading fails it too.
    Say(label + ": " + hostPath +
        ": there, but it cannot be opened for reading now (held by another program, or not "
        "readable), so a wait takes it for missing");
    return Fault(missingExitCode,
                 missingWhy + " (it is there, but cannot be opened for reading now)");
  }
  // The file may vanish between the tests and this open. Refuse then makes that an error to
  // report, where creating the file would change the set-up being checked.
  return Attempt(label + ": " + hostPath, [&] {
    services_.files.OpenFile(name, file.channel, file.recordLength, file.modeWord,
                             MissingFile::Refuse);
  });
}

void SetupCheck::PackageDirectory() {
  // Has to come first: the steps below build their file names from state_.PackageDir, and
  // NoShareFlag is read after this call.
  const PackageDirFound found = FindPackageDirectory(state_);
  std::string how;
  switch (found.by) {
    case PackageDirFoundBy::Tolvane:
      how = "from TOLVANE=" + environment().EnvironmentValue("TOLVANE");
      break;
    case PackageDirFoundBy::PathEntry:
      how = "from the PATH entry " + Quoted(found.pathEntry) +
            ", which holds Tolvane.exe and Tolvane.dat";
      break;
    case PackageDirFoundBy::CurrentDirectory:
      how = "the current directory: neither TOLVANE nor a PATH entry names one";
      break;
  }
  // An empty PackageDir stands for the current directory, so the working directory is printed in
  // its place.
  const std::string shown =
      state_.PackageDir.empty() ? HostWorkingDirectory() : AsWrittenAndMapped(state_.PackageDir);
  Say("package directory: " + shown + " (" + how + ")");
  Say(state_.NoShareFlag ? "NS: given in TOLVANE: a wait goes on without file sharing"
                         : "NS: not given in TOLVANE: a wait needs file sharing");
  MappedDrivesInForce();
}

void SetupCheck::MappedDrivesInForce() {
  // No value at all means that drive mapping plays no part on this system; an empty list means
  // that it does, but that no drive is mapped.
  const std::optional<std::vector<MappedDrive>> drives = MappedDrives(environment());
  if (!drives) {
    Say("TOLVANE_DRIVES: not used here: DOS paths are the system's own");
    return;
  }
  const std::string value = environment().EnvironmentValue("TOLVANE_DRIVES");
  if (drives->empty()) {
    // Separates a variable that is unset or empty from one whose text yields no entry. The loop
    // below then has nothing to do.
    Say(value.empty() ? "TOLVANE_DRIVES: not set: a DOS path with a drive letter names no file"
                      : "TOLVANE_DRIVES=" + value + ": no LETTER=directory entry in it");
  }
  // A missing directory is only told here, not made a fault: a wait is stopped by a file it cannot
  // reach, and the step that needs that file reports it.
  for (const MappedDrive& drive : *drives) {
    const PathKind kind = HostPathKind(drive.directory);
    const std::string_view found = kind == PathKind::Directory ? "a directory"
                                   : kind == PathKind::Nothing ? "missing"
                                                               : "not a directory";
    Say("TOLVANE_DRIVES: " + std::string(1, drive.letter) + ": = " + drive.directory + ": " +
        std::string(found));
  }
}

// Checks the length and keeps the record in state_.options for OptionsTag. The version tag itself
// is judged later, after Tolvane.cfg.
bool SetupCheck::Options() {
  const OpenedFile& file = OpenedFileOf(OpenedFileId::Options);
  const std::string name = state_.PackageDir + std::string(file.name);
  if (!Look(file, "Tolvane.opt", name, ExitCodes::FileMissing,
            "Tolvane.opt not found: a wait shows \"  " + name + " not found!\"")) {
    return false;
  }
  const int channel = file.channel;
  std::int32_t length = 0;
  std::string record;
  auto& files = services_.files;
  const bool read = Attempt("Tolvane.opt: " + looked_.back().hostPath, [&] {
    length = files.FileLength(channel);
    record = files.ReadRecord(channel, std::nullopt, OptionsRecordLength);
  });
  // Closed before the result is looked at, so that the channel is released after a failed read as
  // well.
  files.CloseFile(channel);
  if (!read) return false;
  // Assigned before the length is judged, so that the version tag can be shown for a file of the
  // wrong length too.
  state_.options.Assign(record);
  Say("Tolvane.opt: " + looked_.back().hostPath + ": " + std::to_string(length) +
      " bytes, version tag " + Quoted(state_.options.VersionTag()));
  // The length must match exactly: 286 bytes is refused just as 284 is. The 285 in the message is
  // plain text and has to follow OptionsRecordLength if that changes.
  if (length != OptionsRecordLength) {
    return Fault(ExitCodes::FileMissing, "Tolvane.opt is " + std::to_string(length) +
                                             " bytes, not 285: a wait shows \" Tolvane Not "
                                             "Configured!\"");
  }
  return true;
}

// Only the presence, the opening and the length of the file are looked at; its text is not read.
// The result decides whether Run goes on to Sharing.
bool SetupCheck::PackageText() {
  const OpenedFile& file = OpenedFileOf(OpenedFileId::PackageText);
  const std::string name = state_.PackageDir + std::string(file.name);
  if (!Look(file, "Tolvane.dat", name, ExitCodes::FileMissing,
            "Tolvane.dat not found: a wait shows \"Tolvane Text File Not Found!\"")) {
    return false;
  }
  const int channel = file.channel;
  std::int32_t length = 0;
  const bool read = Attempt("Tolvane.dat: " + looked_.back().hostPath,
                            [&] { length = services_.files.FileLength(channel); });
  services_.files.CloseFile(channel);
  if (read)
    Say("Tolvane.dat: " + looked_.back().hostPath + ": " + std::to_string(length) + " bytes");
  return read;
}

void SetupCheck::Sharing() {
  const std::string name =
      state_.PackageDir + std::string(OpenedFileOf(OpenedFileId::SharingTest).name);
  const std::string label = "file sharing: " + HostPathOf(name);
  bool installed = false;
  // An error raised by the test itself is a fault even with NS given, because NS is consulted only
  // after the test has given an answer.
  if (!Attempt(label, [&] { installed = ShareInstalled(name, environment()); })) return;
  if (installed) {
    Say(label + ": a lock taken through one open is seen through another: sharing works");
    return;
  }
  // NS turns the lack of locks into a remark without a fault, so the verdict is left to the other
  // steps.
  if (state_.NoShareFlag) {
    Say(label + ": no locks on this file system: waived by NS");
    return;
  }
  Say(label + ": no locks on this file system");
  Fault(ExitCodes::NoFileSharing,
        "no file sharing on the package directory's file system: a wait shows \"DOS Share / "
        "Novell not detected.\" (NS in TOLVANE waives the test)");
}

// Counts the node records from the file's length. On true the channel stays open on purpose, as
// NodeRecord reads the node's record through it.
bool SetupCheck::NodeConfig() {
  const OpenedFile& file = OpenedFileOf(OpenedFileId::NodeConfigCheck);
  const std::string name = state_.PackageDir + std::string(file.name);
  // The start-up check opens it without an exists test, creating it when it is missing.
  if (!Look(file, "Tolvane.cfg", name, ExitCodes::NotConfigured,
            "Tolvane.cfg not found: a wait creates it empty and shows \"Tolvane has Not been "
            "configured!\"",
            ExistsTest::None)) {
    return false;
  }
  const int channel = file.channel;
  std::int32_t length = 0;
  if (!Attempt("Tolvane.cfg: " + looked_.back().hostPath,
               [&] { length = services_.files.FileLength(channel); })) {
    return false;
  }
  configuredNodes_ = ConfiguredNodeCount(length);
  Say("Tolvane.cfg: " + looked_.back().hostPath + ": " + std::to_string(length) + " bytes, " +
      std::to_string(configuredNodes_) + " node records");
  // Less than one whole record counts as not configured, which covers an empty file too.
  if (length < NodeConfigRecordLength) {
    return Fault(ExitCodes::NotConfigured,
                 "Tolvane.cfg holds no node record: a wait shows \"Tolvane has Not been "
                 "configured!\"");
  }
  return true;
}

// Run calls this even when Options or NodeConfig failed. If Tolvane.opt could not be read, its
// record was not assigned, but the fault from Options is already in place and one raised here is
// dropped.
void SetupCheck::OptionsTag() {
  const std::string tag = state_.options.VersionTag();
  if (tag == OptionsLayout::ConfiguredVersionTag) return;
  Fault(ExitCodes::NotConfigured, "Tolvane.opt's version tag is " + Quoted(tag) + ", not " +
                                      Quoted(OptionsLayout::ConfiguredVersionTag) +
                                      ": a wait shows \"Tolvane has Not been configured!\"");
}

bool SetupCheck::NodeRecord() {
  const std::string node = "node " + std::to_string(node_);
  const int channel = OpenedFileOf(OpenedFileId::NodeConfigCheck).channel;
  // The node number is also the record number: with 4 records, node 4 is read and node 5 is turned
  // away here, before a read past the last record.
  if (node_ > configuredNodes_) {
    Say(node + ": not configured: Tolvane.cfg holds " + std::to_string(configuredNodes_) +
        " node records");
    return Fault(ExitCodes::Usage, node + " is not configured: a wait shows the usage window");
  }
  std::string record;
  if (!Attempt("Tolvane.cfg: " + node + "'s record", [&] {
        record = services_.files.ReadRecord(channel, node_, NodeConfigRecordLength);
      })) {
    return false;
  }
  services_.files.CloseFile(channel);
  state_.nodeConfig.Assign(record);
  // Trimmed, because blanks around the field's text would otherwise end up inside the path that
  // BbsConfig builds from it.
  nodeDir_ = TrimText(state_.nodeConfig.NodeDir());
  Say(node + ": NodeDir " + Quoted(nodeDir_) + " = " + HostPathOf(nodeDir_));
  return true;
}

bool SetupCheck::BbsConfig() {
  const OpenedFile& file = OpenedFileOf(OpenedFileId::BbsConfig);
  // The file is sought in the node's own directory, not the package directory, so this needs
  // NodeRecord to have succeeded.
  const std::string name = AppendToDirectory(nodeDir_, file.name);
  if (!Look(file, "PCBOARD.DAT", name, ExitCodes::FileMissing,
            "PCBOARD.DAT not found: a wait shows \"  " + ShownName(name) + " not found!\"")) {
    return false;
  }
  const std::string label = "PCBOARD.DAT: " + looked_.back().hostPath;
  const int channel = file.channel;
  std::string line41;
  // The lines are read one after another, since a text file gives no way to jump to a line. A
  // failure on any of them stops the step, not only on the line that is kept.
  for (int line = 1; line <= BbsConfigLinesRead; ++line) {
    std::string text;
    if (!Attempt(label + ": line " + std::to_string(line),
                 [&] { text = services_.files.ReadTextLine(channel); })) {
      return false;
    }
    // Moving is fine here, as text is a new string on each pass.
    if (line == StatusFileLine) line41 = std::move(text);
  }
  services_.files.CloseFile(channel);
  // Derived from the line rather than taken as it stands, so the finding shows both the line and
  // the resulting name.
  statusName_ = NodeStatusFileName(line41);
  Say(label + ": line 41 " + Quoted(line41) + " names " + AsWrittenAndMapped(statusName_));
  return true;
}

void SetupCheck::NodeStatusFile() {
  const OpenedFile& file = OpenedFileOf(OpenedFileId::NodeStatus);
  if (!Look(file, "node-status file", statusName_, ExitCodes::FileMissing,
            "the node-status file is not found: a wait shows \"  " + ShownName(statusName_) +
                " not found!\"")) {
    return;
  }
  // Tested after the open, so that a missing or held file remains the first fault. There is no
  // return here: the node's place in the file is still reported, although the verdict is settled.
  if (node_ > HighestWatchedNode) {
    Fault(ExitCodes::Usage,
          "node " + std::to_string(node_) + " is above 10: a wait ends with 5 and shows nothing");
  }
  const int channel = file.channel;
  std::int32_t length = 0;
  if (Attempt("node-status file: " + looked_.back().hostPath,
              [&] { length = services_.files.FileLength(channel); })) {
    NodeInStatusFile(length);
  }
  // The one close for this channel, which is why NodeInStatusFile can return early without closing
  // it.
  services_.files.CloseFile(channel);
}

// A file that is too short or has no place for the node gives a status of unknown, which is a
// finding and not a fault. Only a failed read sets the verdict here.
void SetupCheck::NodeInStatusFile(std::int32_t length) {
  const int channel = OpenedFileOf(OpenedFileId::NodeStatus).channel;
  const std::string label = "node-status file: " + looked_.back().hostPath;
  const std::string node = "node " + std::to_string(node_);
  // Must come before the header is read: a shorter file cannot hold the fields that are decoded
  // from it.
  if (length < NodeStatusHeaderLength) {
    Say(label + ": " + std::to_string(length) + " bytes, too short for its header: " + node +
        " reads as unknown");
    return;
  }
  auto& files = services_.files;
  std::string header;
  if (!Attempt(label, [&] { header = files.ReadRecord(channel, 1, NodeStatusHeaderLength); })) {
    return;
  }
  const NodeStatusHeader layout = DecodeNodeStatusHeader(header);
  // Works out where the node's bitmap byte and status letter lie from the header's own count and
  // record size, so both come from the file and need the test against its length below.
  const NodePlacement placement = PlaceNode(layout.nodeCount, layout.recordSize, node_);
  Say(label + ": " + std::to_string(length) +
      " bytes, header: " + std::to_string(layout.nodeCount) + " nodes, records of " +
      std::to_string(layout.recordSize) + " bytes");
  if (!NodeInFile(placement, length)) {
    Say(label + ": " + node + "'s bitmap byte (at " + std::to_string(placement.bitPosition) +
        ") or status letter (at " + std::to_string(placement.recordPosition) +
        ") lies past the end: unknown");
    return;
  }
  // Starts as a zero byte for a node outside the header's count: its bitmap byte is not read, and
  // the decoding below still gets a defined value with no bit set.
  std::string bitmap(1, '\0');
  std::string letter;
  if (!Attempt(label, [&] {
        // With a record length of 1, the record number is the byte's position in the file, counted
        // from 1 like the header's record.
        if (placement.listed) bitmap = files.ReadRecord(channel, placement.bitPosition, 1);
        letter = files.ReadRecord(channel, placement.recordPosition, 1);
      })) {
    return;
  }
  // Where char is signed, a byte such as 0x80 would otherwise reach the decoding and the hex text
  // as a negative number.
  const auto bitmapByte = static_cast<std::uint8_t>(bitmap[0]);
  const auto statusLetter = static_cast<std::uint8_t>(letter[0]);
  const NodeStatus status = DecodeNodeStatus(placement, bitmapByte, statusLetter);
  // A listed node shows the byte, its position and the bit, so that the answer can be checked by
  // hand. An unlisted one has no bit to show.
  const std::string bit = placement.listed ? "bitmap byte " + Hex(bitmapByte) + " at " +
                                                 std::to_string(placement.bitPosition) + ", bit " +
                                                 std::to_string(placement.bitNumber) +
                                                 (status.active != 0 ? ": active" : ": not active")
                                           : "not in the header's count: never active";
  // Up or down is taken from NodeCountsAsDown on the whole status, so it may not be read off the
  // bit or the letter alone.
  Say(label + ": " + node + ": " + bit + "; status letter " + LetterText(statusLetter) + " at " +
      std::to_string(placement.recordPosition) + ": " + Quoted(TrimText(status.text)) + ": " +
      (NodeCountsAsDown(status) ? "down" : "up"));
}

SetupReport SetupCheck::Run() {
  PackageDirectory();
  // The result is not used: Tolvane.dat can be examined without the options, and further findings
  // are worth having after the first fault.
  Options();
  if (PackageText()) Sharing();
  // Kept in a variable so that OptionsTag runs between this step and NodeRecord, which fixes whose
  // fault counts as first.
  const bool configured = NodeConfig();
  OptionsTag();
  // Each step needs what the one before it left: the open channel and record count, then nodeDir_,
  // then statusName_. The short circuit stops the chain at the first that fails.
  if (configured && NodeRecord() && BbsConfig()) NodeStatusFile();
  // These findings add lines but no fault, so they cannot alter the verdict. They cover the files
  // that were found, including those that would not open.
  for (const LookedAtFile& file : looked_) {
    for (std::string& line : FileSystemFindings(file.label, file.hostPath)) Say(std::move(line));
  }
  for (const LookedAtFile& file : looked_) Say(HolderFinding(file.label, file.hostPath));
  for (std::string& line : MarksFindings()) Say(std::move(line));
  if (verdict_) {
    Say("verdict: exit " + std::to_string(verdict_->exitCode) + ": " + verdict_->why);
  } else {
    Say("verdict: exit 0: a wait on node " + std::to_string(node_) + " could start now");
  }
  // Moves the lines out, which leaves the object spent. Without a fault the exit code is Answered.
  return {std::move(lines_), verdict_ ? verdict_->exitCode : ExitCodes::Answered};
}

}  // namespace

// Builds a new SetupCheck for each call, so no finding, verdict or open channel number is carried
// over in its members from an earlier check.
SetupReport CheckSetUp(const Environment& environment, std::int16_t node) {
  return SetupCheck(environment, node).Run();
}

}  // namespace vigilor
