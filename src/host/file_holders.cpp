/*
 * Turns the holders found at a conflict into one clause of plain text. HoldersText joins one
 * HolderText per holder, which takes the process from ProcessText and dosemu2's marks from
 * MarksText. Nothing here asks the system or keeps state.
 */
#include "host/file_holders.h"

#include <cstddef>

namespace vigilor {

namespace {

std::string ProcessText(const FileHolder& holder) {
  // Without a pid the command is dropped too, even when it is set.
  if (holder.pid <= 0) return "another program";
  std::string text = "process " + std::to_string(holder.pid);
  if (!holder.command.empty()) text += " (" + holder.command + ")";
  return text;
}

// ".noncompat, .denyR and .R"
std::string MarksText(const std::vector<std::string>& marks) {
  std::string text;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // Three marks read "a, b and c", two "a and b"; a single one gets no joiner.
    if (i > 0) text += i + 1 == marks.size() ? " and " : ", ";
    text += marks[i];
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
  }
  // Reached only by a value outside the enumerators; with no default above, a compiler can warn
  // when a new kind lacks its case.
  return ProcessText(holder);
}

}  // namespace

std::string HoldersText(const FileHolders& holders) {
  if (holders.empty()) return "another program";
  std::string text;
  for (const FileHolder& holder : holders) {
    if (!text.empty()) text += "; ";
    text += HolderText(holder);
  }
  return text;
}

}  // namespace vigilor
