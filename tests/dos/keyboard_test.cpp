/*
 * Feeds scripted terminal bytes through a fake host into a Keyboard and checks which come out as
 * keys and which as mouse state.
 */
#include "dos/keyboard.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace vigilor {
namespace {

TEST(KeyboardTest, PollKeyNeverWaitsAndReturnsKeysInOrder) {
  testing::FakeHost host;
  Keyboard keyboard(host);
  EXPECT_EQ(keyboard.PollKey(), "");
  host.ScheduleInput(host.Now(), "a\x1bOP");
  EXPECT_TRUE(keyboard.PumpInput());
  EXPECT_EQ(keyboard.KeysWaiting(), 2u);
  EXPECT_EQ(keyboard.PollKey(), "a");
  // ESC O P is one key of two bytes, NUL and ';'. The explicit length keeps the NUL from ending
  // the string.
  EXPECT_EQ(keyboard.PollKey(), std::string("\0;", 2));
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(host.WaitCount(), 0);
}

TEST(KeyboardTest, LoneEscapeArrivesOnceItsTimeHasRunOut) {
  testing::FakeHost host;
  Keyboard keyboard(host);
  host.ScheduleInput(host.Now(), "\x1b");
  EXPECT_EQ(keyboard.PollKey(), "");
  // A lone ESC could still begin a longer sequence, so the first poll withholds it until the
  // timeout has passed.
  host.Advance(KeyDecoder::EscapeTimeoutSeconds * 2);
  EXPECT_EQ(keyboard.PollKey(), "\x1b");
}

TEST(KeyboardTest, MouseReportsSetTheMouseStateNotKeys) {
  testing::FakeHost host;
  Keyboard keyboard(host);
  host.ScheduleInput(host.Now(), "\x1b[<0;10;3M");
  // False although bytes were read: the report, button 0 at column 10 and row 3, queued no key.
  EXPECT_FALSE(keyboard.PumpInput());
  EXPECT_EQ(keyboard.KeysWaiting(), 0u);
  const MouseState mouse = keyboard.Mouse();
  EXPECT_EQ(mouse.row, 3);
  EXPECT_EQ(mouse.column, 10);
  EXPECT_TRUE(mouse.left);
  EXPECT_FALSE(mouse.right);
  EXPECT_TRUE(keyboard.MousePresent());
}

TEST(KeyboardTest, NoKeyboardMeansNoKeysAndNoMouse) {
  testing::FakeHost host;
  host.SetKeyboard(false);
  Keyboard keyboard(host);
  host.ScheduleInput(host.Now(), "x");
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_FALSE(keyboard.MousePresent());
}

}  // namespace
}  // namespace vigilor
