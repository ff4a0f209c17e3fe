// The endings of a run, one row each: the text its screen shows, the exit code that the batch
// file gets and what it tells the sysop. The program ends through these rows, and the set-up
// check names the row a wait would end with as its verdict, so that the two cannot say
// different things. Beside them, the other texts of those screens and the numbers that decide
// an ending: the conflict's retries and pause.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/run_time_error.h"
#include "state/exit_codes.h"

namespace vigilor {

enum class EndingId : std::uint8_t {
  FileMissing,        // a file the run must read is not there (the start-up frame)
  OptionsDamaged,     // Tolvane.opt is not one record long (the start-up frame)
  TextFileMissing,    // Tolvane.dat is not there
  NoFileSharing,      // the sharing test failed and TOLVANE does not waive it
  NotConfigured,      // Tolvane.cfg holds no record, or Tolvane.opt's version is not the package's
  ConfigEmptied,      // Tolvane.cfg emptied once a wait started: the configuration-missing window
  NodeNotConfigured,  // the node or the limit out of range: the usage window
  NodeNotWatched,     // a node above those a wait watches: nothing shown
  NodeReached,
  TimeLimit,
  UserAbort,
  SharingConflict,  // a hold that outlasts every retry
  Count,            // not an ending: the number of rows
};

struct Ending {
  EndingId id;  // its own index, so that a row cannot stand at another's place
  int exitCode;
  // What the screen says, where it says one thing (for a missing file, what follows its name).
  std::string_view screenText;
  // What a wait shows, as the check's verdict says it.
  std::string_view meaning;
};

// The retries of a sharing conflict, and the pause before each.
inline constexpr int MaxRetries = 40;
inline constexpr int RetryPauseSeconds = 5;

inline constexpr auto Endings = std::to_array<Ending>({
    {EndingId::FileMissing, ExitCodes::FileMissing, " not found!",
     "a wait shows its name, not found"},
    {EndingId::OptionsDamaged, ExitCodes::FileMissing, " Tolvane Not Configured!",
     "Tolvane.opt is not one options record long"},
    {EndingId::TextFileMissing, ExitCodes::FileMissing, "Tolvane Text File Not Found!",
     "Tolvane.dat is not found"},
    {EndingId::NoFileSharing, ExitCodes::NoFileSharing,
     "DOS Share / Novell not detected.  See Tolvane.doc for information.",
     "no file sharing on the package directory's file system (NS in TOLVANE waives the test)"},
    {EndingId::NotConfigured, ExitCodes::NotConfigured,
     "Tolvane has Not been configured!  Exiting...", "the package is not configured"},
    {EndingId::ConfigEmptied, ExitCodes::NotConfigured, "",
     "a wait shows the configuration-missing window"},
    {EndingId::NodeNotConfigured, ExitCodes::Usage, "", "a wait shows the usage window"},
    {EndingId::NodeNotWatched, ExitCodes::Usage, "", "a wait ends at once and shows nothing"},
    {EndingId::NodeReached, ExitCodes::NodeReached, "", "the node reached the state waited for"},
    {EndingId::TimeLimit, ExitCodes::TimeLimit, "Max time limit reached.  Aborting wait.",
     "the time limit ran out"},
    {EndingId::UserAbort, ExitCodes::UserAbort, "User Abort", "a key ended the wait"},
    {EndingId::SharingConflict, ErrorNumbers::PermissionDenied, " Times.  Aborting.",
     "another program holds the file for longer than the retries last"},
});
static_assert(Endings.size() == static_cast<std::size_t>(EndingId::Count));

constexpr const Ending& EndingOf(EndingId id) {
  return Endings[static_cast<std::size_t>(id)];
}

constexpr bool EveryEndingInItsPlace() {
  for (std::size_t index = 0; index < Endings.size(); ++index) {
    if (static_cast<std::size_t>(Endings[index].id) != index) return false;
  }
  return true;
}
static_assert(EveryEndingInItsPlace());

// The other texts of the endings' screens.
namespace EndingTexts {
// The start-up frame around a missing or damaged file's line.
inline constexpr std::string_view FrameTitle = "  *** Tolvane v1.0 ***";
inline constexpr std::string_view FrameEnd = "  Exiting...";
// The missing text file's report, around its name.
inline constexpr std::string_view TextFileLabel = "File name : ";
inline constexpr std::string_view TextFileEnd = "Exiting";
// The report of a package that is not configured, above its row's text.
inline constexpr std::string_view NotConfiguredTitle = "Tolvane v.1.0";
// The conflict window and its ending ("Tried 40 Times.  Aborting.").
inline constexpr std::string_view ConflictHeading = "  Permission denied opening file :";
inline constexpr std::string_view ConflictTried = "  Tried";
inline constexpr std::string_view ConflictRetry = "  ReTry #";
// "  ReTry #2 in 5 Seconds": the retry's number, then the pause.
inline constexpr std::string_view ConflictRetryIn = " in ";
inline constexpr std::string_view ConflictRetrySeconds = " Seconds";
// The success of a wait: this, the number, then the mode's own text.
inline constexpr std::string_view NodeReachedStart = "Node";
}  // namespace EndingTexts

// "  <name> not found!", as the start-up frame shows a missing file.
inline std::string MissingFileText(std::string_view shownName) {
  return "  " + std::string(shownName) + std::string(EndingOf(EndingId::FileMissing).screenText);
}

// Every text that the endings' screens show as it stands, for the tests that keep them in one
// place.
constexpr auto AllEndingTexts() {
  std::array<std::string_view, Endings.size() + 9> texts{};
  std::size_t at = 0;
  for (const Ending& ending : Endings) texts[at++] = ending.screenText;
  for (const std::string_view text :
       {EndingTexts::FrameTitle, EndingTexts::FrameEnd, EndingTexts::TextFileLabel,
        EndingTexts::TextFileEnd, EndingTexts::NotConfiguredTitle, EndingTexts::ConflictHeading,
        EndingTexts::ConflictTried, EndingTexts::ConflictRetry,
        EndingTexts::ConflictRetrySeconds}) {
    texts[at++] = text;
  }
  return texts;
}

}  // namespace vigilor
