/*
 * Words a list of holders as a single clause for an error line. HoldersText makes one pass,
 * handing the holders it names to HolderText and only counting the others, then appends the counts
 * as tails. HolderText picks the wording by kind of hold and takes its parts from ProcessText,
 * MarksText and Grouped. No state is kept between calls.
 */
#include "host/file_holders.h"

#include <cstddef>

#include "host/safe_name.h"

namespace vigilor {

namespace {

std::string ProcessText(const FileHolder& holder) {
  // Without a process id the command name is dropped too, even when one is set.
  if (holder.pid <= 0) return "another program";
  std::string text = "process " + std::to_string(holder.pid);
  if (!holder.command.empty()) text += " (" + SafeName(holder.command) + ")";
  return text;
}

// ".noncompat, .denyR and .R"
std::string MarksText(const std::vector<std::string>& marks) {
  std::string text;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // With three marks, i = 1 puts ", " and i = 2, the last, puts " and "; a single mark gets no
    // joiner.
    if (i > 0) text += i + 1 == marks.size() ? " and " : ", ";
    text += marks[i];
  }
  return text;
}

// 1000 as "1,000".
std::string Grouped(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: for 1000, at i = 1
    // with three left. The i > 0 test keeps 100 from becoming ",100".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string HolderText(const FileHolder& holder) {
  const std::string lock = holder.denyRead ? "write lock" : "read lock";
  switch (holder.kind) {
    case HoldKind::ClassicLock:
      return ProcessText(holder) + " with a classic " + lock + " on the share byte";
    case HoldKind::OpenDescriptionLock:
      // Such a lock belongs to an open file description, which the system ties to no process.
      return "an open file description " + lock + " on the share byte (no process named)";
    case HoldKind::DosemuMark:
      return ProcessText(holder) + " with dosemu2's " +
             (holder.marks.size() == 1 ? "mark " : "marks ") + MarksText(holder.marks);
    case HoldKind::OpenBySystem:
      return ProcessText(holder) + ", which has it open";
    case HoldKind::OpenOnServer: {
      std::string text = "open by " + (holder.command.empty() ? "a user" : holder.command);
      if (!holder.machine.empty()) text += " from " + holder.machine;
      if (holder.count == 0) return text + " with no lock";
      return text + " with " + Grouped(holder.count) + (holder.count == 1 ? " lock" : " locks");
    }
    case HoldKind::ServerRefused:
      return "the server " + holder.machine +
             " would not say who has it open (only its administrators may ask)";
    // HoldersText counts this kind itself and never passes it here.
    case HoldKind::EndedClaims:
      break;
  }
  return ProcessText(holder);
}

}  // namespace

std::string HoldersText(const FileHolders& holders) {
  std::string text;
  std::size_t named = 0;
  std::size_t more = 0;
  std::size_t ended = 0;
  for (const FileHolder& holder : holders) {
    if (holder.kind == HoldKind::EndedClaims) {
      // One entry can stand for many files, so its count is added, and it uses up none of the
      // named places.
      ended += holder.count;
    } else if (named == MostHoldersNamed) {
      ++more;
    } else {
      // The separator test sees named before the increment, so only the first holder goes without
      // "; ".
      text += (named++ == 0 ? "" : "; ") + HolderText(holder);
    }
  }
  // This must come before the tails are added: a list holding only ended claims, say 3, reads
  // "another program; and 3 lock files of processes that have ended".
  if (text.empty()) text = "another program";
  if (more > 0) text += "; and " + Grouped(more) + " more";
  if (ended == 1) text += "; and 1 lock file of a process that has ended";
  if (ended > 1) text += "; and " + Grouped(ended) + " lock files of processes that have ended";
  return text;
}

}  // namespace vigilor
