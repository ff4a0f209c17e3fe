#include "prompt/usage_screen.h"

#include <string>
#include <string_view>

#include "dos/console.h"
#include "errors/error_handler.h"
#include "prompt/attention_tone.h"
#include "state/endings.h"
#include "state/program_state.h"
#include "state/wait_modes.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

constexpr int PromptRow = 25;
constexpr int PromptPasses = 5;
constexpr int WaitsPerPass = 9;
constexpr int TicksPerWait = 2;

struct MouseButtons {
  bool left = false;
  bool right = false;
  friend bool operator==(const MouseButtons&, const MouseButtons&) = default;
};

// The pointer position is read but dropped, so moving the mouse alone does not count as a change.
MouseButtons ReadButtons(Mouse& mouse) {
  int row = 0;
  int column = 0;
  MouseButtons buttons;
  mouse.ReadMouse(row, column, buttons.left, buttons.right);
  return buttons;
}

constexpr std::string_view UsageTitle = " Tolvane Vigilor v1.1 Utility ";
constexpr std::string_view UsageHeading = "Command Line Syntax:";

// Each mode's line, one blank row apart, from this row of the window on.
constexpr int FirstSyntaxRow = 4;
// With the two rows of WaitModes, the bottom comes to 8 + 4 + 2 * 2 - 1 = 15, and the syntax lines
// stand on window rows 4 and 6.
constexpr int UsageTop = 8;
// The frame right below the last line.
constexpr int UsageBottom = UsageTop + FirstSyntaxRow + 2 * static_cast<int>(WaitModes.size()) - 1;

}  // namespace

WindowLayout MessageWindowLayout(int top, int bottom) {
  WindowLayout layout;
  layout.handle = 1;
  layout.top = top;
  layout.left = 10;
  layout.bottom = bottom;
  layout.right = 70;
  return layout;
}

void ShowUsage(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Configuration);
  state.errors.LocationCode = LocationCodes::ShowUsage;
  InstallErrorHandler(state, ErrorUnit::Configuration);
  Console& console = state.services.console;
  console.SetColours(15, 0);
  console.ClearScreen();

  WindowToolkit& windows = state.windows;
  windows.OpenWindow(MessageWindowLayout(UsageTop, UsageBottom));
  windows.SetWindowCursor(0, 1);
  windows.SetWindowColours(4, 7);
  windows.PrintInWindow(PrintModes::Centred, UsageTitle);
  windows.SetWindowColours(1, 7);
  windows.SetWindowCursor(2, 1);
  windows.PrintInWindow(PrintModes::Centred, UsageHeading);
  int row = FirstSyntaxRow;
  for (const WaitMode& mode : WaitModes) {
    windows.SetWindowColours(0, 7);
    windows.SetWindowCursor(row, 10);
    windows.PrintInWindow(PrintModes::Line, mode.usageLine);
    row += 2;
  }

  PressKeyPrompt(state);

  console.SetColours(15, 0);
  console.MoveCursor(PromptRow, 1);
  std::string empty;
  console.WriteText(CentreText(empty));
  // The window stays on the screen after the program ends.
  console.MoveCursor(23, 1);
  state.services.files.CloseAllFiles();
  state.services.ExitProgram(EndingOf(EndingId::NodeNotConfigured).exitCode);
}

// Only the title is trimmed, because the blanks around it are padding for the window frame.
std::vector<std::string> UsageWindowLines() {
  std::vector<std::string> lines{TrimText(UsageTitle), std::string(UsageHeading)};
  for (const WaitMode& mode : WaitModes) lines.emplace_back(mode.usageLine);
  return lines;
}

void PressKeyPrompt(ProgramState& state) {
  const UnitOperation operation(state, ErrorUnit::Configuration);
  AttentionTone(state);
  // The comparison is with the buttons as they are now: one already held down does not end the
  // prompt, but releasing it does.
  const MouseButtons remembered = ReadButtons(state.mouse);

  Console& console = state.services.console;
  console.MoveCursor(PromptRow, 1);
  console.SetColours(15, 1);
  std::string prompt = "Press a key to continue";
  console.WriteText(CentreText(prompt));

  // With no input the prompt lasts 5 * 9 * 2 = 90 ticks, and the pass number, 1 to 5, shows at the
  // left of the row.
  for (int pass = 1; pass <= PromptPasses; ++pass) {
    // The key is taken only here, so a key pressed during a pass ends the prompt at the start
    // of the next one, and one pressed during the last pass stays in the buffer.
    const std::string key = state.services.PollKey();
    console.MoveCursor(PromptRow, 1);
    console.WriteNumber(pass, LineEnd::No);
    // A key found here still goes through one wait of 2 ticks before both loops end, and the mouse
    // is then not read.
    bool ended = !key.empty();
    for (int wait = 1; wait <= WaitsPerPass; ++wait) {
      state.services.clock.WaitTicks(TicksPerWait);
      ended = ended || ReadButtons(state.mouse) != remembered;
      if (ended) break;
    }
    if (ended) break;
  }

  // Eighty blanks cover the full row, wiping both the prompt and the pass number however the loop
  // ended.
  console.MoveCursor(PromptRow, 1);
  console.SetColours(15, 1);
  console.WriteText(std::string(80, ' '));
}

}  // namespace vigilor
