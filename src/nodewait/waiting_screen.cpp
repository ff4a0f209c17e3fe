/*
 * Draws the window of a wait and rewrites its changing fields. ShowWaitingScreen has to run first,
 * since it opens the window that the other two functions print into. All text goes through
 * PrintAt, which sets the cursor and colours afresh for each item, so no item depends on where the
 * one before it ended.
 */
#include "nodewait/waiting_screen.h"

#include <array>
#include <span>
#include <string>

#include "dos/conversions.h"
#include "nodewait/node_status_file.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

constexpr int WaitingWindow = 1;
// The widths match the labels one row above: " Counter " has 9 characters and " MAX Wait " has 10,
// and each field starts in its label's column.
constexpr int CounterWidth = 9;
constexpr int MaximumWidth = 10;
// Both number fields are made in room for the wider.
static_assert(CounterWidth <= MaximumWidth);

// The text is only a view, so the characters behind it must last until PrintAt returns.
struct WindowText {
  int row;
  int column;
  int foreground;
  int background;
  int mode;
  std::string_view text;
};

// The fixed texts after the title and the node line, in drawing order.
constexpr auto LabelTexts = std::to_array<WindowText>({
    {5, 6, 14, 1, PrintModes::WordWrap, " Counter "},
    {5, 44, 14, 1, PrintModes::WordWrap, " MAX Wait "},
    {11, 17, 0, 7, PrintModes::WordWrap, " Press a key to abort wait "},
    {9, 4, 15, 1, PrintModes::Centred, " Current Status "},
});

void PrintAt(WindowToolkit& windows, const WindowText& item) {
  windows.SetWindowCursor(item.row, item.column);
  windows.SetWindowColours(item.foreground, item.background);
  windows.PrintInWindow(item.mode, item.text);
}

// Trimmed, cut to the field and centred in it.
std::string NumberField(float value, int width) {
  const std::string number = NumberText(value);
  std::array<char, MaximumWidth> field{};
  const auto size = static_cast<std::size_t>(width);
  // The field is a local array, so the centred text is copied out before it goes.
  return std::string(
      CentreInField(TrimmedView(number).substr(0, size), std::span(field).first(size)));
}

}  // namespace

void ShowWaitingScreen(ProgramState& state, const WaitMode& mode) {
  auto& windows = state.windows;
  WindowLayout layout;
  layout.handle = WaitingWindow;
  layout.top = 8;
  layout.left = 10;
  layout.bottom = 19;
  layout.right = 70;
  windows.OpenWindow(layout);

  const std::string nodeLine = " Waiting For Node" + NumberText(state.NodeNumber) + " ";
  PrintAt(windows, {0, 1, 15, 4, PrintModes::Centred, mode.windowTitle});
  PrintAt(windows, {13, 1, 15, 1, PrintModes::Centred, CreditsLine});
  PrintAt(windows, {3, 20, 14, 1, PrintModes::WordWrap, nodeLine});
  for (const auto& item : LabelTexts) PrintAt(windows, item);
}

void ShowNodeStatus(ProgramState& state, std::string_view statusText) {
  std::array<char, StatusTextWidth> field{};
  PrintAt(state.windows, {10, 1, 15, 4, PrintModes::Centred, CentreInField(statusText, field)});
}

void ShowWaitCounters(ProgramState& state, float waitCounter, float maxTimeToWait) {
  // The maximum does not change during a wait, but ShowWaitingScreen draws only its label, so the
  // number first appears with the first display step.
  const std::string maximum = NumberField(maxTimeToWait, MaximumWidth);
  const std::string counter = NumberField(waitCounter, CounterWidth);
  PrintAt(state.windows, {6, 6, 15, 4, PrintModes::WordWrap, counter});
  PrintAt(state.windows, {6, 44, 15, 4, PrintModes::WordWrap, maximum});
}

}  // namespace vigilor
