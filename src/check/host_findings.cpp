#include "check/host_findings.h"

#include <string_view>

#include "host/host_facts.h"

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
  return "unknown";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

std::vector<std::string> FileSystemFindings(const std::string& label, const std::string& hostPath) {
  const std::optional<FileSystemFacts> facts = HostFileSystemOf(hostPath);
  if (!facts) return {"file system: " + label + " " + hostPath + ": cannot be told"};
  std::string line = "file system: " + label + " " + hostPath + ": " + facts->type + " (" +
                     std::string(KindName(facts->kind)) + ")";
  if (!facts->mountPoint.empty()) line += ", mounted on " + facts->mountPoint;
  std::vector<std::string> lines{line};
  if (!facts->holdsUnseen.empty()) {
    lines.push_back("warning: " + label + " " + hostPath + ": " + facts->holdsUnseen);
  }
  return lines;
}

// What the host can say of the holder's process (its command name) belongs on this line too.
std::string HolderFinding(const std::string& label, const std::string& hostPath) {
  std::string line = "holders: " + label + " " + hostPath + ": ";
  const ShareByteAnswer shareByte = HostShareByteHolder(hostPath);
  if (!shareByte.looked) {
    line += "no sharing byte to look at (the system keeps the share modes itself)";
  } else if (!shareByte.holder) {
    line += "sharing byte free";
  } else {
    const ShareByteHolder& holder = *shareByte.holder;
    line += holder.deniesReading ? "a write lock on the sharing byte (deny read)"
                                 : "a read lock on the sharing byte (deny write)";
    line += holder.processId ? ", a classic lock of process " + std::to_string(*holder.processId)
                             : ", an open file description lock (no process named)";
  }
  const std::vector<std::string> marks = HostHeldMarksOf(hostPath);
  if (!marks.empty()) line += "; dosemu2 marks held: " + Joined(marks);
  return line;
}

std::vector<std::string> MarksFindings() {
  const MarksSurvey survey = HostMarksSurvey();
  if (!survey.kept) return {"dosemu2 marks: none on this host (it keeps the share modes itself)"};
  std::vector<std::string> lines{"dosemu2 marks: looked in " + Joined(survey.places) + ": " +
                                 std::to_string(survey.held.size()) + " held"};
  if (survey.held.empty()) {
    lines.emplace_back(
        "dosemu2 marks: none held: nodes under dosemu2 in a Flatpak or in a service with a "
        "private /tmp keep their marks where they cannot be seen from here");
  }
  return lines;
}

}  // namespace vigilor
