/*
 * Runs whole node waits, downward and upward, against a real BBS tree on disk and a fake clock,
 * then checks the exit code, screen, elapsed time and error state they leave. A test sets the
 * node's bit and letter through BbsFixture, builds a WaitHarness on that fixture's environment,
 * and schedules mid-wait changes before starting the wait, because the call comes back only when
 * the wait is over. Expected times count 16-tick display steps: the counter shows 2 to 15, the
 * node is probed, a match starts a ten-step pause, and a second look either ends the wait or lets
 * it go on from 17. Exit codes are 0 for the awaited state, 10 for the limit or an empty
 * configuration, 15 for a key and 5 for refused input or missing files.
 */
#include "nodewait/node_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nodewait/wait_harness.h"
#include "support/bbs_fixture.h"

namespace vigilor::testing {
namespace {

// The two blanks between the sentences count: the text is 39 characters long, so centring in 80
// columns leaves 20 blanks before it, the number the tests pass to ExpectEnding.
const std::string LimitText = "Max time limit reached.  Aborting wait.";

std::string PauseText(int seconds) {
  return "Pausing for " + std::to_string(seconds) + " seconds.  Making sure Node is not cycling.";
}

std::vector<std::string> PauseTexts() {
  // Listed from 10 down to 1, the order in which ConsoleRowTexts collects them, so one comparison
  // covers both the texts and their sequence.
  std::vector<std::string> texts;
  for (int seconds = 10; seconds >= 1; --seconds) texts.push_back(PauseText(seconds));
  return texts;
}

std::vector<std::string> Join(std::vector<std::string> first,
                              const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A screen row written out: so many blanks, the text, blanks to column 80.
std::string Row(int blanks, const std::string& text) {
  std::string row = std::string(blanks, ' ') + text;
  // Pads short rows and would also cut a longer one to 80, so the result can be compared with a
  // full screen row directly.
  row.resize(80, ' ');
  return row;
}

// A wait of this many 16-tick steps; the first one starts part-way into a tick.
void ExpectSteps(const WaitHarness& run, int steps) {
  // The part-tick start can shorten a wait by less than one tick, never lengthen it: 28 steps must
  // take more than 447 and at most 448 ticks. The 1e-6 only absorbs floating-point rounding.
  EXPECT_GT(run.ElapsedTicks(), 16.0 * steps - 1) << steps << " steps";
  EXPECT_LE(run.ElapsedTicks(), 16.0 * steps + 1e-6) << steps << " steps";
}

// The ending's text centred on row 23. Its 80 columns wrap the cursor to row 24; only
// "User Abort" ends its line, which moves it on to row 25.
void ExpectEnding(const WaitHarness& run, int blanks, const std::string& text) {
  EXPECT_EQ(RowText(run.Screen(), 23), Row(blanks, text));
  EXPECT_EQ(run.services.console.CursorRow(), text == "User Abort" ? 25 : 24);
  EXPECT_EQ(run.services.console.CursorColumn(), 1);
  // RowAttributes gives two hex digits per cell, so this looks at the first cell of the row only.
  EXPECT_EQ(RowAttributes(run.Screen(), 23).substr(0, 2), "0F");
  EXPECT_EQ(RowText(run.Screen(), 25), std::string(80, ' '));
  EXPECT_EQ(RowAttributes(run.Screen(), 25), AttributeRun("0F", 80));
  // Holds for the successful, timed-out and aborted endings alike: none may leave the status file
  // open.
  EXPECT_FALSE(run.services.files.IsOpen(NodeStatusChannel));
}

// One wait for node 1 to go down. The counters are the values shown in order, pauses is 0 or 1
// countdowns of ten steps, and the expected duration is worked out from both.
struct LimitCase {
  const char* what;
  float maxTimeToWait;
  bool nodeUp;
  std::vector<std::string> counters;
  int pauses;
  int exitCode;
};

TEST(NodeWaitDownTest, CountersProbesAndEndingsForEachLimit) {
  // A limit of 0 still gets one step, showing 2, and a probe, so a node that is already down is
  // reported rather than timed out. The value 16 is never shown, because the probe takes its
  // place: limit 20 gives 2 to 15 and 17 to 20, which is 18 steps.
  const LimitCase cases[] = {
      {"limit 0, node up", 0, true, {"2"}, 0, 10},
      {"limit 0, node down", 0, false, {"2"}, 1, 0},
      {"limit 16, node up", 16, true, CounterRange(2, 15), 0, 10},
      {"limit 20, node up: it ends within the second cycle", 20, true,
       Join(CounterRange(2, 15), CounterRange(17, 20)), 0, 10},
      {"limit 30, node up", 30, true, Join(CounterRange(2, 15), CounterRange(17, 30)), 0, 10},
      {"limit 600, node down from the start", 600, false, CounterRange(2, 15), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsFixture bbs;
    bbs.Status().SetNode(1, c.nodeUp, c.nodeUp ? ' ' : '\0');
    // Kept to prove afterwards that waiting only reads the status file and leaves its bytes as
    // they were.
    const std::string before = bbs.Package().ReadFile("pcb/usernet.xxx");
    WaitHarness run(bbs.Environment());

    EXPECT_EQ(run.WaitDown(1, c.maxTimeToWait), c.exitCode);
    EXPECT_EQ(run.ShownCounters(), c.counters);
    EXPECT_EQ(run.ConsoleRowTexts(), c.pauses == 1 ? PauseTexts() : std::vector<std::string>{});
    // For limit 600 with the node down this is 14 counter steps plus 10 pause steps, 24 in all.
    ExpectSteps(run, static_cast<int>(c.counters.size()) + 10 * c.pauses);
    if (c.exitCode == 0) ExpectEnding(run, 32, "Node 1 is down.");
    if (c.exitCode != 0) ExpectEnding(run, 20, LimitText);
    // Columns 20 to 59 of row 17 hold the status text, which must still be on screen after the
    // ending is written on row 23.
    EXPECT_EQ(TrimText(CellsText(run.Screen(), 17, 20, 59)),
              c.nodeUp ? "Node is up, No Caller" : "Node is not up");
    EXPECT_EQ(bbs.Package().ReadFile("pcb/usernet.xxx"), before);
  }
}

TEST(NodeWaitDownTest, PauseCountdownIsWhiteOnBlueAndCentred) {
  BbsFixture bbs;
  WaitHarness run(bbs.Environment());
  EXPECT_EQ(run.WaitDown(1, 600), 0);
  int countdownFrames = 0;
  for (const auto& frame : run.host.Frames()) {
    // Frames with a blank row 25 belong to the ordinary counting before the pause.
    if (TrimText(frame.row25).empty()) continue;
    const std::string text = TrimText(frame.row25);
    // With the two-digit 10 the text has 57 characters and gets 11 blanks; from 9 down it has 56
    // and gets 12.
    EXPECT_EQ(frame.row25, Row(text.size() == 57 ? 11 : 12, text));
    EXPECT_EQ(frame.row25Attributes, AttributeRun("1F", 80));
    ++countdownFrames;
  }
  // The host records a frame only when the counter or row 25 changes, so ten frames mean one for
  // each second counted down.
  EXPECT_EQ(countdownFrames, 10);
  EXPECT_EQ(RowText(run.Screen(), 25), std::string(80, ' '));
}

TEST(NodeWaitDownTest, NodeGoingDownLaterIsSeenAtTheNextProbe) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  WaitHarness run(bbs.Environment());
  // Down during the step that shows 21: the probe at 31 sees it.
  run.host.ScheduleAction(run.AtStep(19.5), [&] { bbs.Status().SetNode(1, false, '\0'); });
  EXPECT_EQ(run.WaitDown(1, 600), 0);
  EXPECT_EQ(run.ShownCounters(), Join(CounterRange(2, 15), CounterRange(17, 30)));
  // The counter field keeps its last value during the pause, so the first pause text appears
  // beside 30.
  EXPECT_EQ(run.CounterWhenRowShows(PauseText(10)), "30");
  ExpectSteps(run, 28 + 10);
}

// A node caught between callers: it reaches the awaited state at a probe but is back after the
// pause. The wait goes on with the counter where it was.
TEST(NodeWaitTest, NodeRecyclingDuringThePauseIsNotReported) {
  for (const WaitDirection direction : {WaitDirection::Down, WaitDirection::Up}) {
    const bool down = direction == WaitDirection::Down;
    SCOPED_TRACE(down ? "waiting down" : "waiting up");
    BbsFixture bbs;
    // The node starts in the awaited state, so the first probe matches and the pause begins.
    bbs.Status().SetNode(1, !down, down ? '\0' : ' ');
    WaitHarness run(bbs.Environment());
    // The pause runs from step 14 to step 24, so step 17 puts the node back in the other state
    // before the second look.
    run.host.ScheduleAction(run.AtStep(17),
                            [&] { bbs.Status().SetNode(1, down, down ? 'O' : '\0'); });

    // Limit 30 leaves room for one more cycle after the pause. The node no longer matches, so the
    // wait ends on the limit and there is no second pause.
    EXPECT_EQ(down ? run.WaitDown(1, 30) : run.WaitUp(1, 30), 10);
    EXPECT_EQ(run.ShownCounters(), Join(CounterRange(2, 15), CounterRange(17, 30)));
    EXPECT_EQ(run.ConsoleRowTexts(), PauseTexts());
    for (const auto& frame : run.host.Frames()) {
      // Only the first frame after the pause is examined. Its row 25 has lost the text but still
      // has the countdown's colours; they are gone by the time ExpectEnding checks for 0F.
      if (frame.counter != "17") continue;
      EXPECT_EQ(frame.row25, std::string(80, ' '));
      EXPECT_EQ(frame.row25Attributes, AttributeRun("1F", 80));
      break;
    }
    ExpectSteps(run, 28 + 10);
    ExpectEnding(run, 20, LimitText);
  }
}

TEST(NodeWaitTest, KeyIsTakenAtTheNextDisplayStep) {
  // The second key is the escape sequence of the cursor-up key: three bytes that must act as a
  // single key press.
  for (const std::string key : {"x", "\x1b[A"}) {
    BbsFixture bbs;
    bbs.Status().SetNode(1, true, ' ');
    WaitHarness run(bbs.Environment());
    // The key arrives while 4 is showing. The step showing 5 takes it and still runs its full
    // length, which makes four steps in total.
    run.host.ScheduleInput(run.AtStep(2.5), key);
    EXPECT_EQ(run.WaitDown(1, 600), 15);
    EXPECT_EQ(run.ShownCounters(), CounterRange(2, 5));
    ExpectSteps(run, 4);
    ExpectEnding(run, 35, "User Abort");
  }
}

TEST(NodeWaitTest, KeyDuringThePauseStaysForWhatFollows) {
  {
    SCOPED_TRACE("node confirmed down: the key is left in the buffer");
    BbsFixture bbs;
    WaitHarness run(bbs.Environment());
    // Step 16.5 lies inside the pause, which does not read keys. The node is still down at the
    // second look, so no display step follows to take the key.
    run.host.ScheduleInput(run.AtStep(16.5), "k");
    EXPECT_EQ(run.WaitDown(1, 600), 0);
    EXPECT_EQ(run.services.PollKey(), "k");
  }
  {
    SCOPED_TRACE("node back up after the pause: the next display step takes the key");
    BbsFixture bbs;
    WaitHarness run(bbs.Environment());
    // The node comes up during the pause, so the wait resumes at 17, and that step finds the key
    // waiting: 14 steps, 10 of pause and 1 more.
    run.host.ScheduleAction(run.AtStep(16), [&] { bbs.Status().SetNode(1, true, ' '); });
    run.host.ScheduleInput(run.AtStep(16.5), "k");
    EXPECT_EQ(run.WaitDown(1, 600), 15);
    EXPECT_EQ(run.ShownCounters(), Join(CounterRange(2, 15), {"17"}));
    ExpectSteps(run, 14 + 10 + 1);
    ExpectEnding(run, 35, "User Abort");
  }
}

// The down and up rules rest on the bit and the event flag; the text is only shown.
TEST(NodeWaitTest, DownAndUpRules) {
  struct Case {
    WaitDirection direction;
    bool active;
    char letter;
    int exitCode;
  };
  // Up means that the bit is set and the letter is not N. A set bit with N therefore ends a down
  // wait with 0 and an up wait with 10, while a clear bit counts as down whatever the letter.
  const Case cases[] = {
      {WaitDirection::Down, true, 'N', 0},  {WaitDirection::Down, true, 'D', 10},
      {WaitDirection::Down, false, ' ', 0}, {WaitDirection::Up, true, 'N', 10},
      {WaitDirection::Up, true, ' ', 0},    {WaitDirection::Up, true, '\0', 0},
      {WaitDirection::Up, false, ' ', 10},  {WaitDirection::Up, false, 'N', 10},
  };
  for (const auto& c : cases) {
    const bool down = c.direction == WaitDirection::Down;
    SCOPED_TRACE(::testing::Message() << (down ? "down" : "up") << ", bit " << c.active
                                      << ", letter " << static_cast<int>(c.letter));
    BbsFixture bbs;
    bbs.Status().SetNode(1, c.active, c.letter);
    WaitHarness run(bbs.Environment());
    // Limit 16 allows exactly one cycle, so a single probe decides between 0 and 10.
    EXPECT_EQ(down ? run.WaitDown(1, 16) : run.WaitUp(1, 16), c.exitCode);
    if (c.exitCode == 0 && down) ExpectEnding(run, 32, "Node 1 is down.");
    if (c.exitCode == 0 && !down) ExpectEnding(run, 33, "Node 1 is up.");
  }
}

// Nodes 9 and 10 share one bitmap byte with their own bits; with 4 or 20 nodes the bitmap lies
// elsewhere than for 9 to 16.
TEST(NodeWaitTest, EachNodeIsJudgedByItsOwnBit) {
  struct Case {
    std::int16_t nodeCount;
    std::int16_t upNode;
    std::int16_t watched;
    WaitDirection direction;
    int exitCode;
  };
  // With 10 nodes a bitmap takes 2 bytes and node 9's bit is in byte 10 of the file, counted from
  // 1; with 20 nodes it takes 3 and the bit moves to byte 11. Nodes 9 and 10 use masks 1 and 2 of
  // that byte, so watching one while the other is up shows whether the bits are told apart.
  const Case cases[] = {
      {10, 9, 9, WaitDirection::Up, 0},      {10, 9, 10, WaitDirection::Up, 10},
      {10, 10, 10, WaitDirection::Up, 0},    {10, 10, 9, WaitDirection::Down, 0},
      {10, 9, 9, WaitDirection::Down, 10},   {4, 1, 1, WaitDirection::Up, 0},
      {4, 3, 3, WaitDirection::Down, 10},    {20, 9, 9, WaitDirection::Up, 0},
      {20, 10, 10, WaitDirection::Down, 10},
  };
  for (const auto& c : cases) {
    const bool down = c.direction == WaitDirection::Down;
    SCOPED_TRACE(::testing::Message()
                 << c.nodeCount << " nodes, node " << c.upNode << " up, waiting for node "
                 << c.watched << (down ? " down" : " up"));
    BbsFixture bbs({.configuredNodes = 10, .nodeCount = c.nodeCount, .recordSize = 128});
    bbs.Status().SetNode(c.upNode, true, ' ');
    WaitHarness run(bbs.Environment());
    EXPECT_EQ(down ? run.WaitDown(c.watched, 16) : run.WaitUp(c.watched, 16), c.exitCode);
    if (c.exitCode == 0) {
      // The blanks hold for one- and two-digit nodes, since an odd blank goes to the right: "Node
      // 9 is down." and "Node 10 is down.", 15 and 16 characters long, both start after 32.
      ExpectEnding(run, down ? 32 : 33,
                   "Node " + std::to_string(c.watched) + (down ? " is down." : " is up."));
    }
  }
}

TEST(NodeWaitTest, NodeElevenEndsSilentlyAfterOpeningTheStatusFile) {
  // Eleven nodes are configured, so node 11 passes the check that shows the usage when only ten
  // are; it is refused later, with the same code 5 but a blank screen.
  BbsFixture bbs({.configuredNodes = 11});
  WaitHarness run(bbs.Environment());
  EXPECT_EQ(run.WaitDown(11, 30), 5);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(TrimText(RowText(run.Screen(), row)), "") << row;
  EXPECT_FALSE(run.services.files.IsOpen(NodeStatusChannel));
}

TEST(NodeWaitTest, MissingFilesAreReportedByName) {
  struct Case {
    const char* removed;
    // A function rather than a text, because the expected path depends on the directory of the
    // fixture built for the case.
    std::function<std::string(const BbsFixture&)> shown;
  };
  const Case cases[] = {
      {"Tolvane.cfg",
       [](const BbsFixture& b) { return testing::AsDirectory(b.Package().Dir()) + "Tolvane.cfg"; }},
      {"pcb/node1/pcboard.dat",
       [](const BbsFixture& b) {
         return testing::AsShown(testing::AsDirectory(b.NodeDir(1)) + "pcboard.dat");
       }},
      {"pcb/usernet.xxx",
       [](const BbsFixture& b) {
         // The file on disk ends in lower-case xxx, but the message is expected to name it with
         // the extension in capitals.
         return testing::AsShown(b.Package().Dir() + "/pcb/usernet.XXX");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    BbsFixture bbs;
    std::filesystem::remove(bbs.Package().Path(c.removed));
    WaitHarness run(bbs.Environment());
    EXPECT_EQ(run.WaitUp(1, 30), 5);
    EXPECT_EQ(RowText(run.Screen(), 2).substr(0, 2), "  ");
    EXPECT_EQ(TrimText(RowText(run.Screen(), 2)), c.shown(bbs) + " not found!");
    // Must hold for all three cases, including those where the node configuration itself was found
    // and a later file was missing.
    EXPECT_FALSE(run.services.files.IsOpen(NodeConfigChannel));
  }
}

TEST(NodeWaitTest, OutOfRangeNodeOrLimitShowsTheUsage) {
  struct Case {
    std::int16_t node;
    float maxTimeToWait;
  };
  // Node 11 is out of range because the default fixture configures ten. The value 999999.5 is
  // exact in a float, so it tests a limit just above the largest accepted one, 999999.
  const Case cases[] = {{0, 30}, {11, 30}, {-32768, 30}, {1, -1}, {1, 999999.5f}, {1, 1e7f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "node " << c.node << ", limit " << c.maxTimeToWait);
    BbsFixture bbs;
    WaitHarness run(bbs.Environment());
    EXPECT_EQ(run.WaitDown(c.node, c.maxTimeToWait), 5);
    bool usageShown = false;
    bool waitShown = false;
    for (int row = 1; row <= 25; ++row) {
      const std::string text = RowText(run.Screen(), row);
      usageShown = usageShown || text.find("Command Line Syntax:") != std::string::npos;
      waitShown = waitShown || text.find("Waiting For Node") != std::string::npos;
    }
    EXPECT_TRUE(usageShown);
    EXPECT_FALSE(waitShown);
  }
}

// Endings of one exit code for different reasons (10: the limit or no configuration; 5: a
// node out of range) each say which on standard error.
TEST(NodeWaitTest, EndingsOfTheSameCodeSayWhyOnStandardError) {
  struct Case {
    const char* what;
    std::function<void(BbsFixture&, WaitHarness&)> arrange;
    WaitDirection direction;
    std::int16_t node;
    int exitCode;
    std::string line;
  };
  // All cases run with limit 20. In the truncated file, 20 bytes still hold the header and
  // bitmaps, but node 3's record would start at byte 267, so its state is neither up nor down and
  // the wait runs to the limit.
  const Case cases[] = {
      {"the limit on a node that stays up",
       [](BbsFixture& bbs, WaitHarness&) { bbs.Status().SetNode(1, true, 'O'); },
       WaitDirection::Down, 1, 10,
       "vigilor: node 1 still up after 20 steps: status 'O' unchanged since 10:15"},
      {"the limit on a node whose status changed",
       [](BbsFixture& bbs, WaitHarness& run) {
         bbs.Status().SetNode(1, true, 'O');
         // The letter and the local time change together, so the reported time must be that of the
         // new status, 10:19, and not 10:15 as in the case without a change.
         run.host.ScheduleAction(run.AtStep(5.5), [&] {
           bbs.Status().SetNode(1, true, 'E');
           run.host.SetLocalTime({2026, 12, 22, 10, 19, 2, 0});
         });
       },
       WaitDirection::Down, 1, 10,
       "vigilor: node 1 still up after 20 steps: status 'E' unchanged since 10:19"},
      {"the limit on a node that stays down",
       [](BbsFixture& bbs, WaitHarness&) { bbs.Status().SetNode(1, false, '\0'); },
       WaitDirection::Up, 1, 10,
       "vigilor: node 1 still down after 20 steps: status $'\\x00' unchanged since 10:15"},
      {"the limit on a node past the file's end",
       [](BbsFixture& bbs, WaitHarness&) { bbs.Status().Truncate(20); }, WaitDirection::Down, 3, 10,
       "vigilor: node 3 still unknown after 20 steps: its status could not be read since 10:15"},
      {"a node Tolvane.cfg does not hold", [](BbsFixture&, WaitHarness&) {}, WaitDirection::Down,
       11, 5, "vigilor: node 11 is not configured: Tolvane.cfg holds 10 node records"},
      {"a node above those a wait watches",
       [](BbsFixture& bbs, WaitHarness&) {
         // All eleven records name node 1's directory, as the fixture made none for node 11. The
         // node is then configured but too high, which gives code 5 for another reason than a
         // missing record.
         bbs.Package().WriteNodeConfig(std::vector<std::string>(11, bbs.NodeDir(1)));
       },
       WaitDirection::Down, 11, 5, "vigilor: node 11 is above 10, the highest node a wait watches"},
      {"Tolvane.cfg emptied",
       [](BbsFixture& bbs, WaitHarness&) { bbs.Package().WriteNodeConfigOfLength(0); },
       WaitDirection::Down, 1, 10,
       "vigilor: not configured: Tolvane.cfg is 0 bytes: it holds no node record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BbsFixture bbs;
    WaitHarness run(bbs.Environment());
    // Runs after the harness exists, because some cases schedule actions on its host, and before
    // the wait, which does not hand back control until it ends.
    c.arrange(bbs, run);
    const int code =
        c.direction == WaitDirection::Down ? run.WaitDown(c.node, 20) : run.WaitUp(c.node, 20);
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(run.state.errors.diagnostic, c.line);
  }
}

// A trailing part-record of 44 bytes or more is a node: its NodeDir fills the part's last 40
// bytes, and the zero bytes read past the end of the file are trimmed off it.
TEST(NodeWaitTest, TrailingPartRecordOfHalfARecordIsTheLastNode) {
  const std::string nodeDir = "C:\\BBS\\NODES\\THE-SECOND-NODE-OF-THIS-BBS";
  // The directory must fill its 40-byte field exactly, so that cutting one byte from the record
  // also cuts the name.
  ASSERT_EQ(nodeDir.size(), 40u);
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "drive C: is the system's own here";
  for (const int partLength : {43, 44}) {
    SCOPED_TRACE(::testing::Message() << "part-record of " << partLength << " bytes");
    BbsFixture bbs({.configuredNodes = 1});
    bbs.Package().WriteFile("bbs/nodes/the-second-node-of-this-bbs/pcboard.dat",
                            BbsConfigText(bbs.Status().Path()));
    bbs.Package().WriteFile(
        "Tolvane.cfg",
        (NodeConfigBytes({bbs.NodeDir(1)}) + "    " + nodeDir).substr(0, 87 + partLength));
    std::vector<std::string> environment = bbs.Environment();
    // Maps drive C: to the package directory, so the DOS path in the record leads to the
    // pcboard.dat written above.
    environment.push_back("TOLVANE_DRIVES=C=" + bbs.Package().Dir());
    WaitHarness run(environment);
    // Node 2 is down in the shared status file, so with limit 0 an accepted record ends in 10, on
    // the limit; an ignored one is refused with 5.
    EXPECT_EQ(run.WaitUp(2, 0), partLength < 44 ? 5 : 10);
    if (partLength >= 44) {
      EXPECT_EQ(TrimText(run.state.nodeConfig.NodeDir()), nodeDir);
      ExpectEnding(run, 20, LimitText);
    }
  }
}

TEST(NodeWaitTest, LargestLimitIsAccepted) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, ' ');
  WaitHarness run(bbs.Environment());
  // Without this key the wait would go on to the limit, as the node stays up.
  run.host.ScheduleInput(run.AtStep(0.5), " ");
  EXPECT_EQ(run.WaitDown(1, 999999), 15);
  EXPECT_EQ(CellsText(run.Screen(), 13, 53, 62), "  999999  ");
}

// Tolvane.cfg emptied after the start-up check: the package is no longer configured.
TEST(NodeWaitTest, EmptiedNodeConfigurationShowsTheWindowAndEndsWithTen) {
  // A file without one full 87-byte record counts as not configured, even at 86 bytes. The 44
  // bytes that make a node after a full record do not make one on their own.
  for (const int length : {0, 44, 86}) {
    SCOPED_TRACE(::testing::Message() << "Tolvane.cfg of " << length << " bytes");
    BbsFixture bbs;
    bbs.Package().WriteNodeConfigOfLength(length);
    WaitHarness run(bbs.Environment());
    EXPECT_EQ(run.WaitDown(1, 30), 10);
    // The configuration-missing window came and went with its key prompt.
    bool promptShown = false;
    for (const auto& text : run.ConsoleRowTexts()) {
      promptShown = promptShown || text.find("Press a key to continue") != std::string::npos;
    }
    EXPECT_TRUE(promptShown);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(RowText(run.Screen(), row).find("Waiting"), std::string::npos) << row;
    }
  }
}

TEST(NodeWaitTest, CodesForTheErrorHandler) {
  for (const WaitDirection direction : {WaitDirection::Down, WaitDirection::Up}) {
    const bool down = direction == WaitDirection::Down;
    BbsFixture bbs;
    // Sets the state opposite to the awaited one, so that both directions end on the limit.
    bbs.Status().SetNode(1, down, ' ');
    WaitHarness run(bbs.Environment());
    // Start values that the wait has to deal with: the file code must move from 5 to 7, and the
    // location code must read 1 after a down wait and 9 after an up wait.
    run.state.errors.LocationCode = 1;
    run.state.errors.FileCode = 5;
    EXPECT_EQ(down ? run.WaitDown(1, 0) : run.WaitUp(1, 0), 10);
    EXPECT_EQ(run.state.errors.LocationCode, down ? 1 : 9);
    // The node-status file was the last one opened.
    EXPECT_EQ(run.state.errors.FileCode, 7);
    EXPECT_EQ(run.state.errors.ReportedFile, bbs.Package().Dir() + "/pcb/usernet.XXX");
    EXPECT_EQ(run.state.errors.activeUnit, ErrorUnit::Wait);
    EXPECT_EQ(TrimText(run.state.nodeConfig.NodeDir()), bbs.NodeDir(1));
  }
}

}  // namespace
}  // namespace vigilor::testing
