/*
 * Runs the key prompt and the usage screen on a fake program and checks what they draw, when they
 * end and what state they leave. The fake clock moves only when the program waits, so end times
 * can be compared exactly, in ticks. Input and screen captures are scheduled before the prompt is
 * called and fire inside its waits. The usage screen ends the program, so its exit is caught and
 * turned into a code.
 */
#include "prompt/usage_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "support/fake_program.h"
#include "support/screen_text.h"

namespace vigilor {
namespace {

using testing::CellsText;
using testing::FakeProgram;
using testing::RowAttributes;
using testing::RowText;

const std::string kPrompt = "Press a key to continue";

// The prompt on the fake clock; times are counted in ticks from the tick the prompt starts in.
class PressKeyPromptTest : public ::testing::Test {
 protected:
  // Rounded down because the fake clock's start need not fall on a tick. program is declared
  // before startTick_, so its clock exists when this initializer reads it.
  PressKeyPromptTest() : startTick_(std::floor(program.host.Now() / TickSeconds)) {}

  double AtTick(double tick) const { return (startTick_ + tick) * TickSeconds; }
  double TicksSinceStart() const { return program.host.Now() / TickSeconds - startTick_; }
  // Row 25 as it is at the given tick.
  void CaptureRow25At(double tick) {
    // The action runs while the prompt is waiting, so it copies the row as last drawn before that
    // wait.
    program.host.ScheduleAction(AtTick(tick),
                                [this] { rows_.push_back(RowText(program.Screen(), 25)); });
  }

  FakeProgram program{{}};
  std::vector<std::string> rows_;

 private:
  double startTick_;
};

TEST_F(PressKeyPromptTest, CountsFivePassesOfEighteenTicksOnRow25) {
  // Captures fall at ticks 9.5, 27.5, 45.5, 63.5 and 81.5, the middle of each 18-tick pass; the
  // half tick keeps them off the tick boundaries.
  for (int pass = 1; pass <= 5; ++pass) CaptureRow25At(18 * (pass - 1) + 9.5);
  PressKeyPrompt(program.state);

  EXPECT_NEAR(TicksSinceStart(), 90, 1e-6);
  ASSERT_EQ(rows_.size(), 5u);
  for (int pass = 1; pass <= 5; ++pass) {
    const std::string row = rows_[pass - 1];
    EXPECT_EQ(row.substr(0, 3), std::string(1, ' ').append(std::to_string(pass)).append(1, ' '));
    // The row adds up to 80 cells: 3 for the pass number, 25 blanks, 23 for the prompt and 29
    // blanks, which puts the prompt at column 29.
    EXPECT_EQ(row.substr(3), std::string(25, ' ') + kPrompt + std::string(29, ' '));
  }
  // Ends by blanking the prompt line in white on blue.
  EXPECT_EQ(RowText(program.Screen(), 25), std::string(80, ' '));
  std::string whiteOnBlue;
  for (int column = 1; column <= 80; ++column) whiteOnBlue += "1F";
  EXPECT_EQ(RowAttributes(program.Screen(), 25), whiteOnBlue);
}

TEST_F(PressKeyPromptTest, KeyEndingsAndWhereTheKeyGoes) {
  struct Case {
    const char* name;
    double keyAtTick;     // negative: waiting before the prompt starts
    double endTick;       // when the prompt returns
    bool keyStaysBehind;  // a key read by the prompt is gone
  };
  // The expected ends fit a key looked for once a pass, two ticks in. A key at 27.5 misses the
  // look of pass 2, which began at tick 18, and is taken in pass 3 at 36 + 2 = 38. One at 80.5
  // comes after the last look, at 72 + 2 = 74, so the prompt runs out at 90 and leaves the key
  // unread.
  const Case cases[] = {
      {"waiting before the prompt", -1, 2, false},
      {"pressed in the middle of pass 2", 27.5, 38, false},
      {"pressed during pass 5", 80.5, 90, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    FakeProgram fresh{{}};
    const double startTick = std::floor(fresh.host.Now() / TickSeconds);
    fresh.host.ScheduleInput(
        row.keyAtTick < 0 ? fresh.host.Now() : (startTick + row.keyAtTick) * TickSeconds, "x");
    PressKeyPrompt(fresh.state);
    EXPECT_NEAR(fresh.host.Now() / TickSeconds - startTick, row.endTick, 1e-6);
    EXPECT_EQ(fresh.services.PollKey(), row.keyStaysBehind ? "x" : "");
  }
}

// Only the left and right buttons count; moving the mouse or the middle button does not end it.
TEST(PressKeyPromptMouseTest, ButtonChangeEndsAfterTheCurrentTwoTickWait) {
  struct Case {
    const char* name;
    const char* report;
    double endTick;
  };
  // Buttons are noticed sooner than keys: a press at 27.5 ends the prompt at 28, when the two-tick
  // wait in progress is over, not in the next pass. The first number of a report is the button
  // code, and 35 is motion with no button held.
  const Case cases[] = {
      {"left button pressed", "\x1b[<0;10;3M", 28},
      {"right button pressed", "\x1b[<2;10;3M", 28},
      {"mouse moved", "\x1b[<35;40;12M", 90},
      {"middle button pressed", "\x1b[<1;10;3M", 90},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    FakeProgram program{{}};
    const double startTick = std::floor(program.host.Now() / TickSeconds);
    program.host.ScheduleInput((startTick + 27.5) * TickSeconds, row.report);
    PressKeyPrompt(program.state);
    EXPECT_NEAR(program.host.Now() / TickSeconds - startTick, row.endTick, 1e-6);
    // The report's bytes must not be left behind as keystrokes, even where it did not end the
    // prompt.
    EXPECT_EQ(program.services.PollKey(), "");
  }
}

TEST_F(PressKeyPromptTest, SoundsTheAttentionToneFirst) {
  program.state.SoundEnabled = true;
  PressKeyPrompt(program.state);
  ASSERT_EQ(program.host.Tones().size(), 1u);
  // No options are assigned here, and the tone is the same 1000 that AttentionTone falls back to
  // for frequencies of zero or less.
  EXPECT_EQ(program.host.Tones()[0].frequency, 1000);
  EXPECT_EQ(program.state.errors.LocationCode, 5);
}

TEST(ShowUsage, DrawsTheUsageWindowAndEndsWithExitCode5) {
  FakeProgram program{{}};
  // Had ShowUsage returned normally, this would be empty and the comparison with 5 would fail.
  const std::optional<int> exitCode = program.ExitCodeOf([&] { ShowUsage(program.state); });
  EXPECT_EQ(exitCode, 5);
  const ScreenBuffer& screen = program.Screen();
  EXPECT_EQ(CellsText(screen, 7, 25, 54), " Tolvane Vigilor v1.1 Utility ");
  EXPECT_EQ(CellsText(screen, 9, 30, 49), "Command Line Syntax:");
  EXPECT_EQ(CellsText(screen, 11, 19, 60), "Vigilor /WaitDown:NodeNumber:MaxTimeToWait");
  EXPECT_EQ(CellsText(screen, 13, 19, 58), "Vigilor /WaitUp:NodeNumber:MaxTimeToWait");
  // The high digit is the background, light grey throughout; the low digit colours the title red,
  // the heading blue and the syntax lines black.
  EXPECT_EQ(screen.At(7, 25).attribute, 0x74);
  EXPECT_EQ(screen.At(9, 30).attribute, 0x71);
  EXPECT_EQ(screen.At(11, 19).attribute, 0x70);
  EXPECT_EQ(screen.At(13, 19).attribute, 0x70);
  // The window stays; the prompt line is blanked in white on black, the cursor on row 23.
  EXPECT_EQ(RowText(screen, 25), std::string(80, ' '));
  EXPECT_EQ(screen.At(25, 1).attribute, 0x0F);
  EXPECT_EQ(screen.cursorRow, 23);
  EXPECT_EQ(screen.cursorColumn, 1);
  EXPECT_EQ(program.state.errors.activeUnit, ErrorUnit::Configuration);
}

}  // namespace
}  // namespace vigilor
