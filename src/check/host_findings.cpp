/*
 * Turns what the host reports about a path's file system, a file's holders and dosemu2's marks
 * into lines of text. The functions share no state and can be called in any order; each asks the
 * host afresh, so its answer describes the moment of the call. Where the host cannot give an
 * answer, the text says so instead of leaving the finding out.
 */
#include "check/host_findings.h"

#include <string_view>

#include "host/file_holders.h"
#include "host/host_facts.h"
#include "host/safe_name.h"

namespace vigilor {

namespace {

std::string_view KindName(FileSystemKind kind) {
  switch (kind) {
    case FileSystemKind::Local:
      return "local";
    case FileSystemKind::Nfs:
      return "NFS";
    case FileSystemKind::Cifs:
      return "CIFS/SMB";
    case FileSystemKind::Fuse:
      return "FUSE";
    case FileSystemKind::Network:
      return "network";
  }
  // Reached by a kind that has no case above; a new kind reads as unknown until it gets one.
  return "unknown";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // The separator depends on the text so far, so two items give one comma and an empty list gives
  // an empty string.
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + SafeName(item);
  return text;
}

}  // namespace

// The first line describes the file system and each warning adds one: two warnings give three
// lines.
std::vector<std::string> FileSystemFindings(const std::string& label, const std::string& hostPath,
                                            const std::string& shown) {
  const std::optional<FileSystemFacts> facts = HostFileSystemOf(hostPath);
  if (!facts) return {"file system: " + label + " " + shown + ": cannot be told"};
  std::string line = "file system: " + label + " " + shown + ": " + SafeName(facts->type) + " (" +
                     std::string(KindName(facts->kind)) + ")";
  if (!facts->mountPoint.empty()) line += ", mounted on " + SafeName(facts->mountPoint);
  if (!facts->optionsThatMatter.empty()) line += ", with " + facts->optionsThatMatter;
  std::vector<std::string> lines{line};
  for (const std::string& warning : facts->warnings) {
    lines.push_back("warning: " + label + " " + shown + ": " + warning);
  }
  return lines;
}

// Who holds the file now, as a refused open would name them: the share byte's lock and its
// process, dosemu2's marks and the processes that claim them, Windows' processes.
std::string HolderFinding(const std::string& label, const std::string& hostPath,
                          const std::string& shown) {
  std::string line = "holders: " + label + " " + shown + ": ";
  const FileHolders holders = HostFileHolders(hostPath);
  if (!holders.empty()) return line + HoldersText(holders);
  // Asked only when no holder was found. Without a look at the byte, the line must not call it
  // free.
  const ShareByteAnswer shareByte = HostShareByteHolder(hostPath);
  if (!shareByte.looked) return line + "none named (the system keeps the share modes itself)";
  return line + "sharing byte free";
}

std::vector<std::string> MarksFindings() {
  const MarksSurvey survey = HostMarksSurvey();
  if (!survey.kept) return {"dosemu2 marks: none on this host (it keeps the share modes itself)"};
  std::vector<std::string> lines{"dosemu2 marks: looked in " + Joined(survey.places) + ": " +
                                 std::to_string(survey.held.size()) + " held"};
  // A count of 0 covers only the places looked in, so a second line qualifies it.
  if (survey.held.empty()) {
    lines.emplace_back(
        "dosemu2 marks: none held: nodes under dosemu2 in a Flatpak or in a service with a "
        "private /tmp keep their marks where they cannot be seen from here");
  }
  return lines;
}

}  // namespace vigilor
