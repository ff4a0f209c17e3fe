// Prints how many bytes the terminal writer sends for a full redraw of a typical waiting
// screen, for a change of one 9-cell field, and for an unchanged screen.
#include <cstdio>

#include "support/sample_screen.h"
#include "terminal/terminal_writer.h"

int main() {
  using namespace vigilor::testing;
  constexpr std::size_t FieldTarget = 40;
  vigilor::ScreenBuffer screen = SampleWaitingScreen();
  vigilor::TerminalWriter writer(vigilor::ScreenRows, vigilor::ScreenColumns);
  const std::size_t full = writer.Render(screen).size();

  WriteCells(screen, CounterRow, CounterColumn, "   17    ", CounterAttribute);
  const std::size_t counter = writer.Render(screen).size();
  WriteCells(screen, CounterRow, CounterColumn, "123456789", CounterAttribute);
  const std::size_t wholeField = writer.Render(screen).size();
  const std::size_t unchanged = writer.Render(screen).size();

  std::printf("full redraw of a typical screen: %zu bytes\n", full);
  std::printf("counter field 15 -> 17 (row 13, columns 15-23): %zu bytes\n", counter);
  std::printf("all 9 cells of that field changed: %zu bytes\n", wholeField);
  std::printf("unchanged screen: %zu bytes\n", unchanged);
  const bool met = counter <= FieldTarget && wholeField <= FieldTarget;
  std::printf("target of at most %zu bytes for one 9-cell field: %s\n", FieldTarget,
              met ? "met" : "NOT met");
  return 0;
}
