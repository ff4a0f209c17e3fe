// End to end, in real time, through a real share: the BBS tree served by a FUSE server that
// caches as sshfs does (20 s), the node-status file written on the server while the built
// program waits through the share. Every status read must see what the server holds, and a
// server that stops answering must not hold the run.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/wait_e2e.h"
#include "support/caching_share.h"
#include "support/change_later.h"
#include "support/tmux_pane.h"

namespace vigilor::testing {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fixture's BBS tree (pcb/) behind the share, and the status file as the server writes it.
class ShareLinuxEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!share_.Serving()) GTEST_SKIP() << "no share: " << share_.WhyNot();
  }
  std::string StatusOnServer() const { return share_.OnServer("usernet.xxx"); }

  BbsFixture bbs_;
  CachingShare share_{bbs_.Package().Dir() + "/pcb"};
};

// The waits of real time, through the same share.
class ShareLinuxRealTimeEndToEndTest : public ShareLinuxEndToEndTest {};

// The set-up check says what the share hides, in a line each, with the setting that removes it;
// the files there are told by the mount table, never asked of the server.
TEST_F(ShareLinuxEndToEndTest, TheCheckWarnsOfWhatTheShareHides) {
  NodeStatusFile server(StatusOnServer(), 10, 128);
  const std::string pcb = bbs_.Package().Dir() + "/pcb";
  const RunResult result =
      RunBinary(VigilorRun({"--check", "1"}, bbs_.Environment(), bbs_.Package().Dir()));
  const std::string status = pcb + "/usernet.xxx";
  for (const std::string& finding : {
           "file system: node-status file " + status + ": fuse.cachingshare (FUSE), mounted on " +
               pcb + "\n",
           "warning: node-status file " + status +
               ": holds unseen: fuse.cachingshare passes no lock or deny mode",
           "warning: node-status file " + status +
               ": old bytes and a stalled server: fuse.cachingshare may keep",
           std::string("-o cache=no (or -o direct_io) and -o ServerAliveInterval=15\n"),
           "warning: PCBOARD.DAT " + pcb + "/node1/pcboard.dat: holds unseen",
       }) {
    EXPECT_NE(result.out.find(finding), std::string::npos) << finding << "\n" << result.out;
  }
  EXPECT_EQ(result.out.find("warning: Tolvane.cfg"), std::string::npos) << result.out;
}

// A directory that Samba on this machine shares (as testparm -s says, here a script of the
// test's) holds files whose clients' deny modes the check cannot see.
TEST(SambaCheckLinuxEndToEndTest, AFileThatSambaSharesIsWarnedOf) {
  BbsFixture bbs;
  const std::string pcb = bbs.Package().Dir() + "/pcb";
  bbs.Package().WriteFile("bin/testparm",
                          "#!/bin/sh\nprintf '[global]\\n\\tserver role = "
                          "standalone server\\n\\n[bbs]\\n\\tpath = " +
                              pcb + "\\n'\n");
  std::filesystem::permissions(bbs.Package().Path("bin/testparm"),
                               std::filesystem::perms::owner_all);
  std::vector<std::string> environment = bbs.Environment();
  environment.push_back("PATH=" + bbs.Package().Path("bin") + ":/usr/bin:/bin");
  const RunResult result =
      RunBinary(VigilorRun({"--check", "1"}, environment, bbs.Package().Dir()));
  const std::string warning = "warning: node-status file " + pcb +
                              "/usernet.xxx: holds unseen: Samba on this machine shares the "
                              "file ([bbs]): its clients' deny modes stay inside Samba";
  EXPECT_NE(result.out.find(warning), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("warning: Tolvane.cfg"), std::string::npos) << result.out;
}

// The run's time until the parent's wait returns.
double SecondsToEnd(RunningBinary& run, Clock::time_point from) {
  while (!run.Finished() && SecondsSince(from) < 60) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return SecondsSince(from);
}

// Node 1 goes down on the server 18 s in, after the first probe (12 s) and before the second
// (25 s), and comes back up 30 s in, inside the confirmation pause (25-34 s). Through the
// share's cache the look after the pause would see the bytes of before (a client that
// revalidates at 20 s and 40 s); read afresh, no run may confirm the node down.
TEST_F(ShareLinuxRealTimeEndToEndTest, ANodeBackUpWithinThePauseIsConfirmedInNoneOfTenRuns) {
  NodeStatusFile server(StatusOnServer(), 10, 128);
  server.SetNode(1, true, ' ');
  std::vector<std::unique_ptr<RunningBinary>> runs;
  for (int run = 0; run < 10; ++run) {
    runs.push_back(std::make_unique<RunningBinary>(WaitRun(bbs_, "/WaitDown:1:31")));
  }
  ChangeLater down(18, [&] { server.SetNode(1, false, '\0'); });
  ChangeLater up(30, [&] { server.SetNode(1, true, ' '); });
  int confirmed = 0;
  for (auto& run : runs) {
    const RunResult result = run->Wait();
    EXPECT_EQ(result.exitCode, 10) << result.out << result.err;
    // Back up, as it was when the status last changed.
    EXPECT_EQ(WithSinceMasked(result.err),
              "vigilor: node 1 still up after 31 steps: status ' ' unchanged since HH:MM\n");
    if (result.exitCode == 0) ++confirmed;
  }
  EXPECT_EQ(down.Wait(), "");
  EXPECT_EQ(up.Wait(), "");
  EXPECT_EQ(confirmed, 0);
}

// A node that comes up on the server 2 s in is seen by the first probe (12 s) and confirmed
// after its pause; through the cache it would not be seen before 20 s, past that probe, and the
// limit of 16 would end the run with 10.
TEST_F(ShareLinuxRealTimeEndToEndTest, AChangeOnTheServerIsSeenWithinOneProbeInterval) {
  NodeStatusFile server(StatusOnServer(), 10, 128);
  ChangeLater up(2, [&] { server.SetNode(1, true, 'O'); });
  const RunResult result = RunBinary(WaitRun(bbs_, "/WaitUp:1:16"));
  EXPECT_EQ(up.Wait(), "");
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Node 1 is up."), std::string::npos);
}

// The server stops answering 3 s in. The read that it leaves unanswered ends the run with 71,
// "Disk not ready", after the bound of 3.5 s and the error box's 10 s; the log in the node's
// directory, on the same share, is not waited for again.
TEST_F(ShareLinuxRealTimeEndToEndTest, AServerThatStopsAnsweringEndsTheRunWithDiskNotReady) {
  NodeStatusFile server(StatusOnServer(), 10, 128);
  RunningBinary run(WaitRun(bbs_, "/WaitDown:1:100"));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  share_.Stop();
  const Clock::time_point stopped = Clock::now();
  const double seconds = SecondsToEnd(run, stopped);
  const RunResult result = run.Wait();
  share_.Resume();
  EXPECT_EQ(result.exitCode, 71) << result.out << result.err;
  // One step may have begun just before the stop: the bound, the box, and a step.
  EXPECT_LT(seconds, 3.5 + 10 + 1 + 1) << result.err;
  EXPECT_GT(seconds, 10) << result.err;
  EXPECT_NE(result.out.find("Disk not ready"), std::string::npos) << result.out;
  const std::string pcb = bbs_.Package().Dir() + "/pcb";
  const std::string share = "fuse.cachingshare on " + pcb;
  EXPECT_EQ(result.err, "vigilor: TOLVANE.ERR: list " + pcb + ": no answer from " + share +
                            " (none before): not written\n"
                            "vigilor: open " +
                            pcb + "/usernet.xxx: no answer from " + share +
                            " in 3.5 s: run-time error 71\n");
}

// SIGTERM ends a run within a second even while a read is outstanding on the stopped server.
TEST_F(ShareLinuxRealTimeEndToEndTest, SigtermEndsARunAtOnceWhileAReadIsOutstanding) {
  NodeStatusFile server(StatusOnServer(), 10, 128);
  RunningBinary run(WaitRun(bbs_, "/WaitDown:1:100"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  share_.Stop();
  // A step's read is outstanding by now, well inside the bound.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(run.Pid(), SIGTERM);
  const Clock::time_point signalled = Clock::now();
  const double seconds = SecondsToEnd(run, signalled);
  const RunResult result = run.Wait();
  share_.Resume();
  EXPECT_EQ(result.exitCode, 143) << result.out << result.err;
  EXPECT_LT(seconds, 1.0);
}

// In a terminal, a key ends a run within a second even while a read is outstanding on the
// stopped server: the wait ends as the drive not ready, and the key shortens the error box's
// pause as it does every pause of the handler.
TEST_F(ShareLinuxRealTimeEndToEndTest, AKeyEndsARunAtOnceWhileAReadIsOutstanding) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  NodeStatusFile server(StatusOnServer(), 10, 128);
  const std::string dir = bbs_.Package().Dir();
  const std::string exitFile = bbs_.Package().Path("exit-code");
  TmuxPane pane("cd " + dir + " && env TOLVANE=" + dir + " " + VIGILOR_BINARY +
                " /WaitDown:1:100; echo $? > " + exitFile + "; sleep 60");
  ASSERT_TRUE(pane.WaitForText("Node is not up"));
  share_.Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  pane.SendKeys("q");
  const Clock::time_point pressed = Clock::now();
  while (!std::filesystem::exists(exitFile) && SecondsSince(pressed) < 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double seconds = SecondsSince(pressed);
  share_.Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(bbs_.Package().ReadFile("exit-code"), "71\n");
  EXPECT_LT(seconds, 1.0);
}

}  // namespace
}  // namespace vigilor::testing
