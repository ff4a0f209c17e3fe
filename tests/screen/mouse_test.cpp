/*
 * Drives a Mouse that gets its reports through a Keyboard on a fake host. The first reset or
 * reading settles whether a mouse is present, and later changes of the host do not alter that.
 * Readings take in the terminal reports that have arrived and keep button state from one to the
 * next, while pointer visibility depends on how shows and hides balance.
 */
#include "screen/mouse.h"

#include <gtest/gtest.h>

#include "dos/keyboard.h"
#include "support/fake_host.h"

namespace vigilor {
namespace {

// The starting values differ from the no-mouse result of 1, 1, false, false, so an output that
// ReadMouse leaves unset fails the test.
struct Reading {
  int row = 0;
  int column = 0;
  bool left = true;
  bool right = true;
};

Reading Read(Mouse& mouse) {
  Reading reading;
  mouse.ReadMouse(reading.row, reading.column, reading.left, reading.right);
  return reading;
}

class MouseTest : public ::testing::Test {
 protected:
  testing::FakeHost host;
  Keyboard keyboard{host};
  Mouse mouse{keyboard};
};

TEST_F(MouseTest, WithoutADriverReadingsAreFixedAndShowAndHideDoNothing) {
  // With no keyboard the fake host drops the scheduled report, so nothing of it can reach a
  // reading.
  host.SetKeyboard(false);
  host.ScheduleInput(host.Now(), "\x1b[<0;10;3M");
  for (int reading = 0; reading < 2; ++reading) {
    const Reading r = Read(mouse);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.column, 1);
    EXPECT_FALSE(r.left);
    EXPECT_FALSE(r.right);
  }
  // No reset has been called yet; the readings alone made the presence test.
  EXPECT_TRUE(mouse.MouseTested());
  EXPECT_FALSE(mouse.MousePresent());
  mouse.ResetMouse();
  mouse.ShowMousePointer();
  EXPECT_FALSE(mouse.PointerVisible());
}

TEST_F(MouseTest, TheFirstResetDecidesPresenceOnce) {
  EXPECT_FALSE(mouse.MouseTested());
  mouse.ResetMouse();
  EXPECT_TRUE(mouse.MouseTested());
  EXPECT_TRUE(mouse.MousePresent());
  host.SetKeyboard(false);
  Read(mouse);
  EXPECT_TRUE(mouse.MousePresent());
}

TEST_F(MouseTest, VisibilityFollowsTheShowHideCounter) {
  mouse.ResetMouse();
  EXPECT_FALSE(mouse.PointerVisible());
  // Hides of a hidden pointer are counted. Each pair goes one deeper and comes back, so the
  // pointer stays hidden; were the hide ignored, the first show would reveal it.
  for (int pair = 0; pair < 3; ++pair) {
    mouse.HideMousePointer();
    mouse.ShowMousePointer();
  }
  EXPECT_FALSE(mouse.PointerVisible());

  mouse.ShowMousePointer();
  EXPECT_TRUE(mouse.PointerVisible());
  {
    // The guard hides the pointer for this scope and shows it again when the scope ends.
    const HiddenPointer hidden(mouse);
    EXPECT_FALSE(mouse.PointerVisible());
  }
  EXPECT_TRUE(mouse.PointerVisible());

  // A show of a visible pointer is not counted: the next hide hides it.
  mouse.ShowMousePointer();
  EXPECT_TRUE(mouse.PointerVisible());
  mouse.HideMousePointer();
  EXPECT_FALSE(mouse.PointerVisible());

  mouse.ShowMousePointer();
  mouse.ResetMouse();
  EXPECT_FALSE(mouse.PointerVisible());
}

TEST_F(MouseTest, ReadsTheCellAndButtonsFromTheTerminalReports) {
  mouse.ResetMouse();
  host.ScheduleInput(host.Now(), "\x1b[<0;10;3M");
  Reading r = Read(mouse);
  EXPECT_EQ(r.row, 3);
  EXPECT_EQ(r.column, 10);
  EXPECT_TRUE(r.left);
  EXPECT_FALSE(r.right);

  host.ScheduleInput(host.Now(), "\x1b[<2;10;3M");
  r = Read(mouse);
  EXPECT_TRUE(r.left);
  // Left is still held from the earlier report, since no release has come.
  EXPECT_TRUE(r.right);

  // A final small m marks a release; one reading takes in both reports.
  host.ScheduleInput(host.Now(), "\x1b[<0;12;5m\x1b[<2;12;5m");
  r = Read(mouse);
  EXPECT_EQ(r.row, 5);
  EXPECT_EQ(r.column, 12);
  EXPECT_FALSE(r.left);
  EXPECT_FALSE(r.right);
  EXPECT_EQ(keyboard.KeysWaiting(), 0u);

  // A terminal larger than the screen reports cells beyond it; the pointer stays on the screen.
  host.ScheduleInput(host.Now(), "\x1b[<0;120;40M");
  r = Read(mouse);
  EXPECT_EQ(r.row, 25);
  EXPECT_EQ(r.column, 80);
  EXPECT_TRUE(r.left);
}

}  // namespace
}  // namespace vigilor
