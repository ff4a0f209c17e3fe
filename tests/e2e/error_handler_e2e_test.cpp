// End to end: the built program meeting real faults. Sharing conflicts come from a second
// process that holds the deny-read mark on a package file. The package directory is drive C
// and the program runs there, with DOS names throughout, so the log lands in the root of the
// current drive until the node record is read, and in the node's directory after.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/wait_e2e.h"
#include "support/btrfs_image.h"
#include "support/error_log_lines.h"
#include "support/lock_holder.h"
#include "support/mark_holder.h"
#include "support/pinned_screen.h"
#include "support/private_mounts.h"
#include "support/refused_read.h"

namespace vigilor::testing {
namespace {

// The fixture's BBS under DOS names: node 1 in C:\PCB\NODE1, the status file C:\PCB\USERNET.XXX.
struct DosBbs : BbsFixture {
  DosBbs() {
    Package().WriteNodeConfig({"C:\\PCB\\NODE1"});
    SetBbsConfig(100);
  }
  void SetBbsConfig(int lines) const {
    Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText("C:\\PCB\\USERNET.XXX", lines));
  }
};

std::vector<std::string> Environment(const BbsFixture& bbs) {
  return {"TOLVANE=C:\\", "TOLVANE_DRIVES=C=" + bbs.Package().Dir()};
}

RunOptions PlainRun(const BbsFixture& bbs, const std::string& command) {
  RunOptions options = VigilorRun({command}, Environment(bbs), bbs.Package().Dir());
  options.timeoutSeconds = 60;
  return options;
}

std::string ReadIfThere(const std::string& path) {
  return std::filesystem::exists(path) ? ReadWholeFile(path) : "";
}

bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The log's lines (each ending in CR LF), with each header's date line replaced by "DATE".
std::vector<std::string> LogLines(const std::string& text) {
  return WithDatesMasked(testing::LogLines(text));
}

std::vector<std::string> Header() {
  return {std::string(63, '*'), "DATE"};
}

// The log of one conflict that cleared on the third attempt, in a fresh unit.
std::vector<std::string> ConflictLog(const std::string& file) {
  return Concat({Header(),
                 {"  Tried 0 Times.  Aborting."},
                 Header(),
                 {"  Permission denied opening file :", "  " + file, "  " + file, "",
                  "  Tried 1 Times.  Aborting."}});
}

// The BBS files of node 1, which the program must leave as they were.
struct BbsFiles {
  explicit BbsFiles(const BbsFixture& bbs)
      : bbs_(bbs),
        config_(bbs.Package().ReadFile("pcb/node1/pcboard.dat")),
        status_(bbs.Package().ReadFile("pcb/usernet.xxx")) {}
  void ExpectUnchanged() const {
    EXPECT_EQ(bbs_.Package().ReadFile("pcb/node1/pcboard.dat"), config_);
    EXPECT_EQ(bbs_.Package().ReadFile("pcb/usernet.xxx"), status_);
  }

 private:
  const BbsFixture& bbs_;
  std::string config_;
  std::string status_;
};

TEST(ErrorHandlerRealTimeTmuxTest, ConflictWindowRetriesUntilTheLockIsReleased) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  DosBbs bbs;
  const BbsFiles files(bbs);
  const std::string dir = bbs.Package().Dir();
  LockHolder lock(bbs.Package().Path("Tolvane.cfg"), LockKind::DenyRead);
  const std::string exitFile = bbs.Package().Path("exit-code");
  const std::string sttyFile = bbs.Package().Path("stty");
  TmuxPane pane("cd " + dir + " && env 'TOLVANE=C:\\' TOLVANE_DRIVES=C=" + dir + " " +
                VIGILOR_BINARY + " /WaitUp:1:0; echo $? > " + exitFile +
                "; stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(echo|icanon|isig|ixon)' | "
                "tr '\\n' ' ' > " +
                sttyFile + "; sleep 60");
  ASSERT_TRUE(pane.WaitForText("ReTry #1 in 5 Seconds", 10));
  const std::vector<std::string> rows = pane.Rows();
  const std::string file = "C:\\Tolvane.cfg";
  EXPECT_NE(rows[12].find(" Error !"), std::string::npos) << rows[12];
  EXPECT_EQ(rows[13].substr(0, 14), std::string(10, ' ') + "\u2502 ");
  EXPECT_NE(rows[13].find("\u2502   Permission denied opening file :"), std::string::npos)
      << rows[13];
  EXPECT_NE(rows[14].find("\u2502   " + file), std::string::npos) << rows[14];
  EXPECT_NE(rows[16].find("\u2502   Error Code 0:1 "), std::string::npos) << rows[16];
  EXPECT_NE(rows[18].find("\u2502   ReTry #1 in 5 Seconds "), std::string::npos) << rows[18];

  ASSERT_TRUE(pane.WaitForText("ReTry #2 in 5 Seconds", 8));
  lock.Release();
  ASSERT_TRUE(WaitUntil([&] { return !ReadIfThere(sttyFile).empty(); }, 15));
  // Carried on from the open and ended as the wait would have.
  EXPECT_EQ(ReadIfThere(exitFile), "10\n");
  EXPECT_TRUE(pane.WaitForText("Max time limit reached.  Aborting wait.", 2));
  EXPECT_EQ(ReadIfThere(sttyFile), "ixon isig icanon echo ");
  EXPECT_EQ(LogLines(bbs.Package().ReadFile("TOLVANE.ERR")), ConflictLog(file));
  files.ExpectUnchanged();
}

// A click and a wheel turn during the retry pause are no keys: the pause runs its 5 seconds.
// A terminal sends mouse reports only while the program asks for them, as tmux does here.
TEST(ErrorHandlerRealTimeTmuxTest, MouseDuringTheRetryPauseDoesNotShortenIt) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  DosBbs bbs;
  const std::string dir = bbs.Package().Dir();
  LockHolder lock(bbs.Package().Path("Tolvane.cfg"), LockKind::DenyRead);
  TmuxPane pane("cd " + dir + " && env 'TOLVANE=C:\\' TOLVANE_DRIVES=C=" + dir + " " +
                VIGILOR_BINARY + " /WaitUp:1:0; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(pane.WaitForText("ReTry #1 in 5 Seconds", 10));
  const auto first = std::chrono::steady_clock::now();
  const std::string flags = pane.Flags();
  EXPECT_EQ(flags.substr(1), " 0 0\n") << "mouse reporting while nothing reads the mouse";
  if (flags.substr(1) != " 0 0\n") {
    pane.SendKeys("\x1b[<0;20;15M\x1b[<0;20;15m");  // a left click
    pane.SendKeys("\x1b[<65;20;15M");               // a wheel turn down
  }
  ASSERT_TRUE(pane.WaitForText("ReTry #2 in 5 Seconds", 12));
  const double apart =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
  EXPECT_GT(apart, 4.0);
  lock.Release();
  ASSERT_TRUE(pane.WaitForText("EXIT=10", 20));
  // Reporting was switched on again after each pause, and off at the end.
  EXPECT_EQ(pane.Flags(), "1 0 0\n");
}

TEST(ErrorHandlerRealTimeEndToEndTest, TwoConflictsInOneUnitThenTheConfigurationIsEmptied) {
  DosBbs bbs;
  const BbsFiles files(bbs);
  const std::string log = bbs.Package().Path("TOLVANE.ERR");
  auto logHas = [&](const std::string& text) {
    return ReadIfThere(log).find(text) != std::string::npos;
  };
  auto configLock =
      std::make_unique<LockHolder>(bbs.Package().Path("Tolvane.cfg"), LockKind::DenyRead);
  RunningBinary run(PlainRun(bbs, "/WaitDown:1:60"));
  ASSERT_TRUE(WaitUntil([&] { return logHas("Tried 1 Times"); }, 10));
  // The other program moves on from Tolvane.cfg to Tolvane.opt before the next attempt.
  auto optionsLock =
      std::make_unique<LockHolder>(bbs.Package().Path("Tolvane.opt"), LockKind::DenyRead);
  configLock.reset();
  ASSERT_TRUE(WaitUntil([&] { return logHas("Tried 2 Times"); }, 8));
  std::filesystem::resize_file(bbs.Package().Path("Tolvane.cfg"), 0);
  optionsLock.reset();

  const RunResult result = run.Wait();
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.err,
            "vigilor: not configured: Tolvane.cfg is 0 bytes: it holds no node record\n");
  // Ended by the wait's configuration-missing window (closed again after its key prompt), not
  // by the start-up check's report, nor by a wait.
  EXPECT_EQ(result.out.find("Not been configured"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Waiting"), std::string::npos) << result.out;
  // The second conflict counts on in the configuration unit: no header, no file lines.
  EXPECT_EQ(LogLines(ReadIfThere(log)),
            Concat({ConflictLog("C:\\Tolvane.cfg"), {"  Tried 2 Times.  Aborting."}}));
  files.ExpectUnchanged();
}

// dosemu2 shows a node's opens as held marks under /tmp, not as locks on the file: a node that
// has Tolvane.cfg open deny read holds the run in the conflict window and its retries until it
// closes the file, while a node's deny-write hold on PCBOARD.DAT keeps out no reader. The run
// only looks at the marks, in the per-user place and the older one alike.
class Dosemu2MarksLinuxRealTimeTmuxTest : public ::testing::TestWithParam<MarkPlace::Kind> {};

TEST_P(Dosemu2MarksLinuxRealTimeTmuxTest, HeldMarksAreConflictsRetriedUntilTheFileIsClosed) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const PrivateTmp privateTmp;
  if (!privateTmp.Entered())
    GTEST_SKIP() << "the marks need a /tmp of the test's own: " << privateTmp.WhyNot();
  DosBbs bbs;
  const BbsFiles files(bbs);
  MarkPlace place(GetParam(), privateTmp);
  MarkHolder bbsConfig(place, bbs.Package().Path("pcb/node1/pcboard.dat"),
                       MarkParts::ReadDenyWrite);
  MarkHolder nodeConfig(place, bbs.Package().Path("Tolvane.cfg"), MarkParts::ReadWriteDenyRead);
  const auto bbsConfigMarks = MarksSnapshot(bbsConfig);
  const auto nodeConfigMarks = MarksSnapshot(nodeConfig);
  const std::string dir = bbs.Package().Dir();
  const std::string pidFile = bbs.Package().Path("pid");
  const std::string exitFile = bbs.Package().Path("exit-code");
  TmuxPane pane("cd " + dir + " && sh -c 'echo $$ > " + pidFile +
                " && exec env TOLVANE=C:\\\\ TOLVANE_DRIVES=C=" + dir + " " + VIGILOR_BINARY +
                " /WaitUp:1:0'; echo $? > " + exitFile + "; sleep 60");
  ASSERT_TRUE(pane.WaitForText("ReTry #1 in 5 Seconds", 10));
  EXPECT_TRUE(pane.WaitForText("Permission denied opening file :", 1));
  ASSERT_TRUE(pane.WaitForText("ReTry #2 in 5 Seconds", 8));
  EXPECT_EQ(LocksOf(std::stoi(ReadIfThere(pidFile))), std::vector<std::string>());
  EXPECT_EQ(MarksSnapshot(nodeConfig), nodeConfigMarks);
  nodeConfig.Release();

  ASSERT_TRUE(pane.WaitForText("Max time limit reached.  Aborting wait.", 20));
  ASSERT_TRUE(WaitUntil([&] { return ReadIfThere(exitFile).ends_with("\n"); }, 5));
  EXPECT_EQ(ReadIfThere(exitFile), "10\n");
  EXPECT_EQ(LogLines(ReadIfThere(bbs.Package().Path("TOLVANE.ERR"))),
            ConflictLog("C:\\Tolvane.cfg"));
  EXPECT_EQ(MarksSnapshot(bbsConfig), bbsConfigMarks);
  files.ExpectUnchanged();
}

// Marks are looked at when a file is opened, not at each display step: a node that opens the
// status file deny read once the wait has it open (as dosemu2 lets it, since it cannot see the
// program's open) leaves the wait reading on to its limit.
TEST(Dosemu2MarksLinuxRealTimeEndToEndTest, MarksMadeWhileTheWaitReadsAreNotLookedAtByItsSteps) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const PrivateTmp privateTmp;
  if (!privateTmp.Entered())
    GTEST_SKIP() << "the marks need a /tmp of the test's own: " << privateTmp.WhyNot();
  DosBbs bbs;
  const std::string dir = bbs.Package().Dir();
  const std::string exitFile = bbs.Package().Path("exit-code");
  TmuxPane pane("cd " + dir + " && env 'TOLVANE=C:\\' TOLVANE_DRIVES=C=" + dir + " " +
                VIGILOR_BINARY + " /WaitUp:1:16; echo $? > " + exitFile + "; sleep 60");
  ASSERT_TRUE(pane.WaitForText("Waiting For Node 1", 10));
  MarkPlace place(MarkPlace::Kind::PerUser, privateTmp);
  MarkHolder node(place, bbs.Package().Path("pcb/usernet.xxx"), MarkParts::ReadWriteDenyRead);
  ASSERT_TRUE(pane.WaitForText("Max time limit reached.  Aborting wait.", 30));
  ASSERT_TRUE(WaitUntil([&] { return ReadIfThere(exitFile).ends_with("\n"); }, 5));
  EXPECT_EQ(ReadIfThere(exitFile), "10\n");
  EXPECT_FALSE(std::filesystem::exists(bbs.Package().Path("pcb/node1/TOLVANE.ERR")));
  EXPECT_FALSE(std::filesystem::exists(bbs.Package().Path("TOLVANE.ERR")));
}

// tmpfs numbers its inodes per mount from 1, so a stale mark on /tmp and an unrelated shared
// flock on another tmpfs can have the same inode number (and devices of major 0 both): no hold,
// and the wait ends at its limit at once instead of retrying.
TEST(Dosemu2MarksLinuxRealTimeEndToEndTest, AStaleMarkBesideAFlockOfItsInodeElsewhereIsNoConflict) {
  PrivateTmp privateTmp;
  if (!privateTmp.Entered())
    GTEST_SKIP() << "the marks need a /tmp of the test's own: " << privateTmp.WhyNot();
  DosBbs bbs;
  MarkPlace place(MarkPlace::Kind::PerUser, privateTmp);
  // The other tmpfs goes on the private /tmp too, so that it is taken down with it: on a
  // directory of the tree it would outlive the tree's removal and stay in TMPDIR.
  const std::string other = "/tmp/other";
  std::filesystem::create_directory(other);
  if (!privateTmp.MountTmpfs(other)) GTEST_SKIP() << privateTmp.WhyNot();
  const StaleMarkBesideAFlockOfItsInode stale(place, bbs.Package().Path("Tolvane.cfg"), other);

  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunBinary(PlainRun(bbs, "/WaitUp:1:0"));
  // Under a second on an idle machine; one retry alone would take five.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_FALSE(std::filesystem::exists(bbs.Package().Path("TOLVANE.ERR")));
  EXPECT_FALSE(std::filesystem::exists(bbs.Package().Path("pcb/node1/TOLVANE.ERR")));
}

// btrfs numbers inodes per subvolume, and /proc/locks shows them all under the superblock's one
// device: a stale mark and an unrelated shared flock on a file of another subvolume with the
// mark's inode number is no hold, for the set-up check and for a wait (which ends at its limit
// at once, instead of finding the status file held).
TEST(Dosemu2MarksLinuxRealTimeEndToEndTest,
     AStaleMarkBesideAFlockOfItsInodeInAnotherSubvolumeIsNoHold) {
  PrivateTmp privateTmp;
  if (!privateTmp.Entered())
    GTEST_SKIP() << "the marks need a /tmp of the test's own: " << privateTmp.WhyNot();
  const TempTree scratch;
  const BtrfsImage btrfs(privateTmp, scratch.Root().string(), {"marks", "other"});
  if (!btrfs.Ready()) GTEST_SKIP() << btrfs.WhyNot();
  std::filesystem::create_directory("/tmp/dosemu2_sh");
  if (!privateTmp.Bind(btrfs.Path("marks"), "/tmp/dosemu2_sh")) GTEST_SKIP() << privateTmp.WhyNot();
  DosBbs bbs;
  const RunOptions check = VigilorRun({"--check", "1"}, Environment(bbs), bbs.Package().Dir());
  const RunResult unmarked = RunBinary(check);
  MarkPlace place(MarkPlace::Kind::Older, privateTmp);
  const StaleMarkBesideAFlockOfItsInode stale(place, bbs.Package().Path("pcb/usernet.xxx"),
                                              btrfs.Path("other"));

  const RunResult checked = RunBinary(check);
  EXPECT_EQ(checked.exitCode, unmarked.exitCode) << checked.out;
  EXPECT_EQ(LinesOf(checked.out).back(), LinesOf(unmarked.out).back());
  EXPECT_EQ(checked.out.find("held by"), std::string::npos) << checked.out;
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunBinary(PlainRun(bbs, "/WaitUp:1:0"));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_EQ(result.exitCode, 10) << result.err;
  EXPECT_FALSE(std::filesystem::exists(bbs.Package().Path("TOLVANE.ERR")));
  EXPECT_FALSE(std::filesystem::exists(bbs.Package().Path("pcb/node1/TOLVANE.ERR")));
}

INSTANTIATE_TEST_SUITE_P(BothPlaces, Dosemu2MarksLinuxRealTimeTmuxTest,
                         ::testing::Values(MarkPlace::Kind::PerUser, MarkPlace::Kind::Older),
                         [](const auto& info) {
                           return info.param == MarkPlace::Kind::PerUser ? "PerUser" : "Older";
                         });

TEST(ErrorHandlerRealTimeEndToEndTest, ShortBbsConfigFileEndsWithTheErrorBox) {
  DosBbs bbs;
  bbs.SetBbsConfig(60);
  const BbsFiles files(bbs);
  const RunResult result = RunBinary(PlainRun(bbs, "/WaitDown:1:60"));
  EXPECT_EQ(result.exitCode, 62);
  EXPECT_EQ(result.err,
            "vigilor: " + bbs.NodeDir(1) + "/pcboard.dat ends after line 60: run-time error 62\n");
  // The box on a cleared screen: rows 10 to 17 are the whole final screen.
  const auto repeat = [](const std::string& glyph, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += glyph;
    return text;
  };
  const std::string margin(9, ' ');
  const std::string side = "\u2502";
  auto inside = [&](const std::string& text) {
    return margin + side + " " + text + std::string(57 - text.size(), ' ') + side;
  };
  EXPECT_EQ(
      LinesOf(result.out),
      (std::vector<std::string>{
          margin + "\u250C" + repeat("\u2500", 24) + " Error! " + repeat("\u2500", 26) + "\u2510",
          inside(""), inside("Misc Error =  62"), inside(""), inside(""), inside("Error Code 0:1"),
          inside(""), margin + "\u2514" + repeat("\u2500", 58) + "\u2518"}))
      << result.out;
  EXPECT_EQ(LogLines(bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR")),
            Concat({Header(), {"Misc Error =  62", "  Error Code 0:1"}}));
  EXPECT_FALSE(bbs.Package().Exists("TOLVANE.ERR"));
  files.ExpectUnchanged();
}

// A file that the existence test lets through but whose read fails: /proc/self/mem opens for
// reading as a regular file, and reading its first byte (an address never mapped) fails with
// EIO, as a bad sector would.
TEST(ErrorHandlerRealTimeEndToEndTest, ReadThatFailsAfterTheExistenceTestEndsWithTheErrorBox) {
  DosBbs bbs;
  const std::string status = bbs.Package().ReadFile("pcb/usernet.xxx");
  std::filesystem::remove(bbs.NodeDir(1) + "/pcboard.dat");
  std::filesystem::create_symlink("/proc/self/mem", bbs.NodeDir(1) + "/pcboard.dat");
  const RunResult result = RunBinary(PlainRun(bbs, "/WaitDown:1:60"));
  EXPECT_EQ(result.exitCode, 57) << result.out << result.err;
  EXPECT_NE(result.out.find("Device i/o error"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Error Code 0:1"), std::string::npos) << result.out;
  EXPECT_EQ(LogLines(bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR")),
            Concat({Header(), {"Device i/o error", "  Error Code 0:1"}}));
  EXPECT_EQ(std::filesystem::read_symlink(bbs.NodeDir(1) + "/pcboard.dat"), "/proc/self/mem");
  EXPECT_EQ(bbs.Package().ReadFile("pcb/usernet.xxx"), status);
}

TEST(ErrorHandlerRealTimeEndToEndTest, LogThatCannotBeWrittenIsNamedOnStandardError) {
  DosBbs bbs;
  bbs.SetBbsConfig(60);
  std::filesystem::create_symlink("/dev/full", bbs.NodeDir(1) + "/TOLVANE.ERR");
  const BbsFiles files(bbs);
  const RunResult result = RunBinary(PlainRun(bbs, "/WaitDown:1:60"));
  EXPECT_EQ(result.exitCode, 62);
  EXPECT_NE(result.out.find("Misc Error =  62"), std::string::npos) << result.out;
  EXPECT_EQ(result.err,
            "vigilor: TOLVANE.ERR: " + bbs.NodeDir(1) +
                "/TOLVANE.ERR is a symbolic link: not written\nvigilor: " + bbs.NodeDir(1) +
                "/pcboard.dat ends after line 60: run-time error 62\n");
  EXPECT_TRUE(std::filesystem::is_symlink(bbs.NodeDir(1) + "/TOLVANE.ERR"));
  files.ExpectUnchanged();
}

// Without a terminal only the final screen is written: after the last retry it still says why
// the run ended, and standard error who held the file. Real time: 40 pauses of 5 seconds and
// the closing 10.
TEST(ErrorHandlerLinuxRealTimeEndToEndTest, FortyFailedRetriesSayWhyInThePlainOutput) {
  DosBbs bbs;
  const BbsFiles files(bbs);
  LockHolder lock(bbs.Package().Path("Tolvane.cfg"), LockKind::DenyRead, LockStyle::Classic,
                  "dosemu2.bin");
  RunOptions options = PlainRun(bbs, "/WaitDown:1:60");
  options.timeoutSeconds = 400;
  const RunResult result = RunBinary(options);
  EXPECT_EQ(result.exitCode, 70);
  EXPECT_EQ(result.err, "vigilor: " + bbs.Package().Dir() + "/Tolvane.cfg is held by process " +
                            std::to_string(lock.Pid()) +
                            " (dosemu2.bin) with a classic write lock on the share byte: "
                            "run-time error 70: logged in " +
                            bbs.Package().Dir() + "/TOLVANE.ERR\n");
  const std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::string(27, ' ') + "Tried 40 Times.  Aborting.") << result.out;
  files.ExpectUnchanged();
}

// A run as nobody, through setpriv, when the tests run as root; as the test's own user else.
// False when root has no setpriv to drop its rights with.
bool AsNobody(RunOptions& options) {
  if (geteuid() != 0) return true;
  options.arguments.insert(options.arguments.begin(),
                           {"--reuid=65534", "--regid=65534", "--clear-groups", options.program});
  options.program = "/usr/bin/setpriv";
  return std::filesystem::exists(options.program);
}

// A node directory that its user may search but not list (mode 711): the program's lower-case
// "pcboard.dat" cannot be matched against the listing, so it is tried in upper case, as DOS
// programs write it, and read; the short file then ends the run with its error. Root lists
// any directory, so a root run is made as nobody.
TEST(ErrorHandlerRealTimeEndToEndTest, ANodeDirectoryThatCannotBeListedStillYieldsItsFiles) {
  DosBbs bbs;
  bbs.SetBbsConfig(60);
  std::filesystem::rename(bbs.NodeDir(1) + "/pcboard.dat", bbs.NodeDir(1) + "/PCBOARD.DAT");
  std::filesystem::permissions(bbs.NodeDir(1), std::filesystem::perms(0711));
  RunOptions options = PlainRun(bbs, "/WaitDown:1:60");
  if (!AsNobody(options)) GTEST_SKIP() << "no setpriv to drop root";
  const RunResult result = RunBinary(options);
  EXPECT_EQ(result.exitCode, 62) << result.out << result.err;
  EXPECT_NE(result.out.find("Misc Error =  62"), std::string::npos) << result.out;
}

// The rows of a screen without the blank rows above and below it, as a plain run writes it,
// and with no trailing blanks, as a pinned screen's text holds them.
std::vector<std::string> ScreenRows(std::vector<std::string> rows) {
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  while (!rows.empty() && rows.front().empty()) rows.erase(rows.begin());
  return rows;
}

// TOLVANE.ERR is the only file the program writes: a name there that leads to another file
// (a link to a BBS file, a dangling link, a second name of a file the run read) or that is no
// regular file (a directory, a FIFO) is a log that cannot be written, and what it leads to is
// left as it was. Each cause is one line on standard error, the log's and the one that ended
// the run, after the screen, which stays the box of the short PCBOARD.DAT that
// tests/e2e/screens/error-box pins; a log that is a file of its own gets its entry.
TEST(ErrorHandlerRealTimeEndToEndTest, ALogThatIsNoFileOfItsOwnIsNeverWrittenAndSaysWhy) {
  struct Row {
    const char* what;
    std::function<void(const std::string& log)> make;
    const char* cause;  // as standard error names it, after the log's path; empty: written
  };
  const Row rows[] = {
      {"a link to the status file",
       [](const std::string& log) { std::filesystem::create_symlink("../usernet.xxx", log); },
       " is a symbolic link"},
      {"a dangling link",
       [](const std::string& log) { std::filesystem::create_symlink("../made.err", log); },
       " is a symbolic link"},
      {"a second name of PCBOARD.DAT, which the run read",
       [](const std::string& log) {
         std::filesystem::create_hard_link(std::filesystem::path(log).parent_path() / "pcboard.dat",
                                           log);
       },
       " is a file this run has read"},
      {"a directory", [](const std::string& log) { std::filesystem::create_directory(log); },
       " is a directory"},
      {"a FIFO", [](const std::string& log) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
       " is a FIFO"},
      {"a file of its own", [](const std::string&) {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DosBbs bbs;
    bbs.SetBbsConfig(99);
    const BbsFiles files(bbs);
    const std::string log = bbs.NodeDir(1) + "/TOLVANE.ERR";
    row.make(log);
    const RunResult result = RunBinary(PlainRun(bbs, "/WaitDown:1:60"));
    EXPECT_EQ(result.exitCode, 62);
    EXPECT_EQ(ScreenRows(LinesOf(result.out)),
              ScreenRows(ReadRows(PinnedScreenPath("error-box", ".txt"))));
    const std::string ending =
        "vigilor: " + bbs.NodeDir(1) + "/pcboard.dat ends after line 99: run-time error 62\n";
    if (std::string_view(row.cause).empty()) {
      EXPECT_EQ(LogLines(ReadWholeFile(log)),
                Concat({Header(), {"Misc Error =  62", "  Error Code 0:1"}}));
      EXPECT_EQ(result.err, ending);
    } else {
      EXPECT_EQ(result.err,
                "vigilor: TOLVANE.ERR: " + log + row.cause + ": not written\n" + ending);
    }
    files.ExpectUnchanged();
    EXPECT_FALSE(bbs.Package().Exists("pcb/made.err"));
  }
}

// Every file of a tree and its bytes.
using TreeFiles = std::map<std::string, std::string>;
TreeFiles FilesOf(const std::string& root) {
  TreeFiles files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadWholeFile(entry.path());
  }
  return files;
}

// The files made, removed or changed since before.
std::vector<std::string> ChangedFiles(const TreeFiles& before, const TreeFiles& after) {
  std::vector<std::string> changed;
  for (const auto& [path, bytes] : after) {
    const auto old = before.find(path);
    if (old == before.end() || old->second != bytes) changed.push_back(path);
  }
  for (const auto& [path, bytes] : before) {
    if (after.count(path) == 0) changed.push_back(path);
  }
  return changed;
}

// A second name of a file the run has not reached yet cannot be told from the log by what the
// run has read: a log with more than one name is never written. Each error comes before the
// run reads the file: PCBOARD.DAT of 50 lines ends the run before the status file is named,
// and a failed read of Tolvane.opt before Tolvane.cfg is opened, while the log is still the
// one in the root of the current drive. The runs go at once, each on its own tree.
TEST(ErrorHandlerRealTimeEndToEndTest, LogThatIsASecondNameOfAFileNotReadYetIsNeverWritten) {
  struct Row {
    const char* what;
    const char* log;     // below the package directory, the root of drive C
    const char* target;  // the file the log is a second name of
    bool optionsReadFails;
    int exitCode;
    const char* ending;  // the line of the error that ended the run, after the package directory
  };
  const Row rows[] = {
      {"the status file", "pcb/node1/TOLVANE.ERR", "pcb/usernet.xxx", false, 62,
       "pcb/node1/pcboard.dat ends after line 50: run-time error 62"},
      {"another node's PCBOARD.DAT", "pcb/node1/TOLVANE.ERR", "pcb/node2/pcboard.dat", false, 62,
       "pcb/node1/pcboard.dat ends after line 50: run-time error 62"},
      {"Tolvane.cfg", "TOLVANE.ERR", "Tolvane.cfg", true, 57,
       "Tolvane.opt: Input/output error (EIO): run-time error 57"},
  };
  struct Run {
    std::unique_ptr<DosBbs> bbs = std::make_unique<DosBbs>();
    TreeFiles before;
    std::unique_ptr<RunningBinary> running;
  };
  std::vector<Run> runs;
  for (const Row& row : rows) {
    Run& run = runs.emplace_back();
    run.bbs->SetBbsConfig(50);
    const PackageFixture& package = run.bbs->Package();
    std::filesystem::create_hard_link(package.Path(row.target), package.Path(row.log));
    run.before = FilesOf(package.Dir());
    RunOptions options = PlainRun(*run.bbs, "/WaitDown:1:60");
    if (row.optionsReadFails) {
      for (std::string& entry : RefusedReadEnvironment(package.Path("Tolvane.opt"), 1, EIO)) {
        options.environment.push_back(std::move(entry));
      }
    }
    run.running = std::make_unique<RunningBinary>(options);
  }
  for (std::size_t index = 0; index < runs.size(); ++index) {
    SCOPED_TRACE(rows[index].what);
    const RunResult result = runs[index].running->Wait();
    EXPECT_EQ(result.exitCode, rows[index].exitCode) << result.out;
    const PackageFixture& package = runs[index].bbs->Package();
    const std::string endingPath = package.Path(rows[index].ending);
    EXPECT_EQ(result.err, "vigilor: TOLVANE.ERR: " + package.Path(rows[index].log) +
                              " has more than one name: not written\nvigilor: " +
                              (rows[index].optionsReadFails ? "read " : "") + endingPath + "\n");
    EXPECT_EQ(ChangedFiles(runs[index].before, FilesOf(runs[index].bbs->Package().Dir())),
              std::vector<std::string>());
  }
}

// A run started where no mapped drive holds the working directory logs an error before the
// node's record is read in the root of the current drive, which is then the host's root: the
// ending's line says so. After the record the log is the node directory's, and nothing more
// is said. Each run's root is the test's own directory, so "/" is the test's tree.
TEST(ErrorLogPlaceRealTimeEndToEndTest, ALogWrittenOutsideTheNodesDirectoryIsNamed) {
  if (const std::string why = RootOfItsOwnWhyNot(); !why.empty()) GTEST_SKIP() << why;
  PackageFixture beforeRecord;
  beforeRecord.WriteConfiguredPackage({}, {"/pcb/node1"}, "pkg");
  PackageFixture afterRecord;
  afterRecord.WriteConfiguredPackage({}, {"/pcb/node1"}, "pkg");
  afterRecord.WriteFile("pcb/node1/pcboard.dat", BbsConfigText("/pcb/usernet.xxx", 50));
  const auto runIn = [](const PackageFixture& root, std::vector<std::string> environment) {
    RunOptions options = VigilorRun({"/WaitDown:1:60"}, std::move(environment), "/");
    options.environment.emplace_back("TOLVANE=/pkg");
    options.rootDirectory = root.Dir();
    options.timeoutSeconds = 60;
    return std::make_unique<RunningBinary>(options);
  };
  const auto before = runIn(beforeRecord, RefusedReadEnvironment("/pkg/Tolvane.opt", 1, EIO));
  const auto after = runIn(afterRecord, {});

  const RunResult logged = before->Wait();
  ASSERT_NE(logged.exitCode, 125) << "the run's own root could not be made";
  EXPECT_EQ(logged.exitCode, 57) << logged.out;
  EXPECT_EQ(logged.err,
            "vigilor: read /pkg/Tolvane.opt: Input/output error (EIO): run-time error 57: logged "
            "in /TOLVANE.ERR\n");
  EXPECT_EQ(LogLines(ReadIfThere(beforeRecord.Path("TOLVANE.ERR"))),
            Concat({Header(), {"Device i/o error", "  Error Code 0:66"}}));

  const RunResult inNodeDir = after->Wait();
  EXPECT_EQ(inNodeDir.exitCode, 62) << inNodeDir.out;
  EXPECT_EQ(inNodeDir.err,
            "vigilor: /pcb/node1/pcboard.dat ends after line 50: run-time error 62\n");
  EXPECT_TRUE(afterRecord.Exists("pcb/node1/TOLVANE.ERR"));
  EXPECT_FALSE(afterRecord.Exists("TOLVANE.ERR"));
}

// Ten runs that fail at once append to one log: each entry is one write, so none is torn.
TEST(ErrorHandlerRealTimeEndToEndTest, EntriesOfRunsThatFailAtOnceStayWhole) {
  DosBbs bbs;
  bbs.SetBbsConfig(60);
  std::vector<std::unique_ptr<RunningBinary>> runs;
  for (int run = 0; run < 10; ++run) {
    runs.push_back(std::make_unique<RunningBinary>(PlainRun(bbs, "/WaitDown:1:60")));
  }
  for (auto& run : runs) EXPECT_EQ(run->Wait().exitCode, 62);
  const std::vector<std::string> entry =
      Concat({Header(), {"Misc Error =  62", "  Error Code 0:1"}});
  std::vector<std::string> all;
  for (int run = 0; run < 10; ++run) all = Concat({all, entry});
  EXPECT_EQ(LogLines(bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR")), all);
}

// In a terminal: the box stays on the screen, and the line about the log follows it once the
// terminal is back in its own modes.
TEST(ErrorHandlerRealTimeTmuxTest, LogFailureLineFollowsTheRestoredTerminal) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  DosBbs bbs;
  bbs.SetBbsConfig(60);
  std::filesystem::create_symlink("/dev/full", bbs.NodeDir(1) + "/TOLVANE.ERR");
  const BbsFiles files(bbs);
  const std::string dir = bbs.Package().Dir();
  const std::string sttyFile = bbs.Package().Path("stty");
  TmuxPane pane("cd " + dir + " && env 'TOLVANE=C:\\' TOLVANE_DRIVES=C=" + dir + " " +
                VIGILOR_BINARY + " /WaitDown:1:60; echo EXIT=$?; stty -a | tr ' ;' '\\n\\n' | " +
                "grep -xE -- '-?(echo|icanon|isig|ixon)' | tr '\\n' ' ' > " + sttyFile +
                "; sleep 60");
  ASSERT_TRUE(pane.WaitForText("EXIT=62", 15));
  // The line (wrapped by the terminal) and the shell's output follow the box, which the
  // shell's output may have scrolled up.
  const std::vector<std::string> rows = pane.Rows();
  auto rowWith = [&](const std::string& text) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].find(text) != std::string::npos) return static_cast<int>(row);
    }
    return -1;
  };
  const int text = rowWith("Misc Error =  62");
  const int line = rowWith("vigilor: TOLVANE.ERR: " + bbs.NodeDir(1).substr(0, 20));
  ASSERT_GE(text, 2);
  EXPECT_NE(rows[text - 2].find("\u250C"), std::string::npos) << rows[text - 2];
  EXPECT_GT(line, text + 4);
  EXPECT_LT(line, rowWith("EXIT=62"));
  ASSERT_TRUE(WaitUntil([&] { return !ReadIfThere(sttyFile).empty(); }, 5));
  EXPECT_EQ(ReadIfThere(sttyFile), "ixon isig icanon echo ");
  files.ExpectUnchanged();
}

// Out of file handles while a conflict is retried: the retried open meets EMFILE.
TEST(ErrorHandlerRealTimeEndToEndTest, TooManyFilesInTheConfigurationUnit) {
  DosBbs bbs;
  const BbsFiles files(bbs);
  const std::string log = bbs.Package().Path("TOLVANE.ERR");
  LockHolder lock(bbs.Package().Path("Tolvane.cfg"), LockKind::DenyRead);
  RunningBinary run(PlainRun(bbs, "/WaitDown:1:60"));
  ASSERT_TRUE(WaitUntil([&] { return ReadIfThere(log).find("Tried 0") != std::string::npos; }, 10));
  // No descriptor left below the limit: the lowest free one is the limit.
  std::set<int> open;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(run.Pid()) + "/fd")) {
    open.insert(std::stoi(entry.path().filename().string()));
  }
  int lowestFree = 0;
  while (open.count(lowestFree) != 0) ++lowestFree;
  struct rlimit limit {};
  ASSERT_EQ(prlimit(run.Pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
  limit.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(prlimit(run.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  lock.Release();

  const RunResult result = run.Wait();
  EXPECT_EQ(result.exitCode, 67);
  EXPECT_NE(result.out.find("\u2502 Too many files "), std::string::npos) << result.out;
  EXPECT_EQ(LogLines(ReadIfThere(log)), Concat({Header(),
                                                {"  Tried 0 Times.  Aborting."},
                                                Header(),
                                                {"Too many files", "  Error Code 0:1"}}));
  files.ExpectUnchanged();
}

// A file that a start-up check does not find: the report on the screen as before, and on
// standard error where it was looked for.
TEST(ErrorHandlerRealTimeEndToEndTest, AFileNotFoundSaysWhereItWasLookedFor) {
  struct Row {
    const char* what;
    std::string nodeDir;  // Tolvane.cfg's record of node 1
    std::string missing;  // the report's name
    std::string lookup;   // where it was looked for, given the package directory
  };
  DosBbs layout;
  const Row rows[] = {
      {"an unmapped drive", "D:\\PCB\\NODE1", "D:\\PCB\\NODE1\\PCBOARD.DAT",
       "drive D: is not mapped (TOLVANE_DRIVES=C=@)"},
      {"a node directory in the other case", "c:\\pcb\\Node2", "C:\\PCB\\NODE2\\PCBOARD.DAT",
       "looked for @/pcb/NODE2/PCBOARD.DAT and @/pcb/NODE2/pcboard.dat on drive C: (@)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DosBbs bbs;
    bbs.Package().WriteNodeConfig({row.nodeDir});
    std::filesystem::create_directories(bbs.Package().Path("pcb/NODE2"));
    const RunResult result = RunBinary(PlainRun(bbs, "/WaitDown:1:60"));
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(LinesOf(result.out),
              (std::vector<std::string>{"  *** Tolvane v1.0 ***",
                                        "  " + row.missing + " not found!", "  Exiting..."}));
    std::string lookup = row.lookup;
    for (std::size_t at = lookup.find('@'); at != std::string::npos; at = lookup.find('@')) {
      lookup.replace(at, 1, bbs.Package().Dir());
    }
    EXPECT_EQ(result.err, "vigilor: " + row.missing + " not found: " + lookup + "\n");
  }
}

// A package directory that another user may not search: Tolvane.opt is not found, as the
// screen says, and standard error says why.
TEST(ErrorHandlerRealTimeEndToEndTest, APackageDirectoryThatCannotBeListedSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a directory another user cannot list";
  DosBbs bbs;
  std::filesystem::permissions(bbs.Package().Dir(), std::filesystem::perms(0700));
  RunOptions options = PlainRun(bbs, "/WaitDown:1:60");
  options.workingDirectory = "/";
  if (!AsNobody(options)) GTEST_SKIP() << "no setpriv to drop root";
  const RunResult result = RunBinary(options);
  EXPECT_EQ(result.exitCode, 5) << result.out << result.err;
  EXPECT_EQ(LinesOf(result.out),
            (std::vector<std::string>{"  *** Tolvane v1.0 ***", "  C:\\Tolvane.opt not found!",
                                      "  Exiting..."}));
  EXPECT_EQ(result.err, "vigilor: C:\\Tolvane.opt not found: list " + bbs.Package().Dir() +
                            ": Permission denied (EACCES)\n");
}

}  // namespace
}  // namespace vigilor::testing
