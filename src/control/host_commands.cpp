/*
 * Turns an already parsed host form into text and an exit code, leaving the printing to the
 * caller. Help and version answers are built here, while a check is handed to CheckSetUp and its
 * lines are joined. Anything else gets the usage on the error side.
 */
#include "control/host_commands.h"

#include <algorithm>
#include <string_view>

#include "check/setup_check.h"
#include "layout/package_records.h"
#include "prompt/usage_screen.h"
#include "state/exit_codes.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

constexpr std::string_view ProgramVersion = "Vigilor v1.1";

constexpr std::size_t MeaningColumn = 32;

std::string FormLine(std::string form, std::string_view meaning) {
  // Short forms are padded to 32 characters so the meanings line up; one of 32 or more still gets
  // a single blank, so 40 becomes 41.
  form.resize(std::max(form.size() + 1, MeaningColumn), ' ');
  return "  " + form + std::string(meaning) + "\n";
}

}  // namespace

std::string UsageText() {
  // The first two window lines are headings and stay unindented, so the window must supply at
  // least two.
  const std::vector<std::string> window = UsageWindowLines();
  std::string text = window[0] + "\n" + window[1] + "\n";
  for (std::size_t line = 2; line < window.size(); ++line) text += "  " + window[line] + "\n";
  text += FormLine("Vigilor --check NodeNumber", "reports the set-up as a wait finds it");
  std::string help = "Vigilor --help";
  if (!HostHelpSwitch().empty()) help += " (or " + std::string(HostHelpSwitch()) + ")";
  text += FormLine(help, "shows this text");
  text += FormLine("Vigilor --version", "shows the program's and the package's versions");
  return text;
}

HostAnswer AnswerHostCommand(const HostCommand& command, const Environment& environment) {
  switch (command.form) {
    case HostForm::Help:
      return {ExitCodes::Answered, UsageText(), {}};
    case HostForm::Version:
      return {ExitCodes::Answered,
              std::string(ProgramVersion) + "\nTolvane " +
                  TrimText(OptionsLayout::ConfiguredVersionTag) + "\n",
              {}};
    case HostForm::Check: {
      const SetupReport report = CheckSetUp(environment, command.node);
      std::string text;
      for (const std::string& line : report.lines) text += line + "\n";
      // A check that finds trouble still answers on standard output; its exit code alone sets it
      // apart from a good one.
      return {report.exitCode, text, {}};
    }
    case HostForm::BadCheck:
    case HostForm::None:
      break;
  }
  return {
      ExitCodes::Usage, {}, "vigilor: --check takes one node number, 1 to 32767\n" + UsageText()};
}

}  // namespace vigilor
