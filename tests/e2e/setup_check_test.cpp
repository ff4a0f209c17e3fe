// vigilor --check NODE with the built program on fixture trees: a good tree and each way a
// set-up goes wrong, the finding that names the fault and the exit code a wait would end
// with, and that the check writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/caching_share.h"
#include "support/lock_holder.h"
#include "support/mark_holder.h"
#include "support/no_locks.h"
#include "support/private_mounts.h"
#include "support/run_binary.h"

namespace vigilor {
namespace {

using testing::BbsConfigText;
using testing::BbsFixture;
using testing::ImageOf;
using testing::LinesOf;
using testing::LockHolder;
using testing::LockKind;
using testing::LockStyle;
using testing::RunBinary;
using testing::RunResult;
using testing::TreeImage;
using testing::VigilorRun;

// Runs the built program from the package directory with only --check and the node. The
// environment comes from the caller instead of the fixture, so that a case can add variables or
// replace them altogether before the run.
RunResult Check(const BbsFixture& bbs, int node, const std::vector<std::string>& environment) {
  return RunBinary(VigilorRun({"--check", std::to_string(node)}, environment, bbs.Package().Dir()));
}

// Plain, case-sensitive substring search, so an expected finding may stop before the part of a
// line that varies. An empty part would be found in any text, so a case without a finding would
// test nothing here.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SetupCheckLinuxEndToEndTest, GoodTreeHasEverySectionAndCouldStart) {
  BbsFixture bbs;
  bbs.Status().SetNode(3, true, 'O');
  const std::string dir = bbs.Package().Dir();
  const RunResult result = Check(bbs, 3, bbs.Environment());
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "verdict: exit 0: a wait on node 3 could start now");
  const std::string status = dir + "/pcb/usernet.xxx";
  for (const std::string& finding : {
           "package directory: " + dir + " (from TOLVANE=" + dir + ")",
           std::string("NS: not given in TOLVANE: a wait needs file sharing"),
           std::string("TOLVANE_DRIVES: not set"),
           "Tolvane.opt: " + dir + "/Tolvane.opt: 285 bytes, version tag \"v1.0 \"",
           "Tolvane.dat: " + dir + "/Tolvane.dat: ",
           "file sharing: " + dir + "/Tolvane.dat: a lock taken through one open is seen",
           "Tolvane.cfg: " + dir + "/Tolvane.cfg: 870 bytes, 10 node records",
           "node 3: NodeDir \"" + dir + "/pcb/node3\" = " + dir + "/pcb/node3",
           "PCBOARD.DAT: " + dir + "/pcb/node3/pcboard.dat: line 41 \"" + status + "\" names " +
               dir + "/pcb/usernet.xxx",
           "node-status file: " + status + ": 1290 bytes, header: 10 nodes, records of 128 bytes",
           // Node 3: bit 2 of the first bitmap's byte at 7 + 2; its record at 7 + 2 x 2 + 2 x 128.
           "node-status file: " + status + ": node 3: bitmap byte 0x04 at 9, bit 2: active; " +
               "status letter 0x4F 'O' at 267: ",
           "file system: node-status file " + status + ": ",
           "holders: Tolvane.cfg " + dir + "/Tolvane.cfg: sharing byte free",
           std::string("dosemu2 marks: looked in /tmp/dosemu2_sh"),
           // Run where no mapped drive holds the working directory: an early error's log would
           // land in the host's root.
           std::string("error log: before the node's record: \\TOLVANE.ERR, in the root of the "
                       "current drive: /TOLVANE.ERR (the host's root: no mapped drive holds the "
                       "working directory)\n"),
           "error log: after it: " + dir + "/pcb/node3/TOLVANE.ERR\n",
       }) {
    EXPECT_TRUE(Contains(result.out, finding)) << finding << "\n" << result.out;
  }
}

// One fault of the set-up each: the line that names it, and the exit code that a wait would
// end with on the verdict's line.
struct BrokenTree {
  const char* name;
  // Breaks the tree, the environment or neither; it runs before the image of the tree is taken.
  std::function<void(BbsFixture&, std::vector<std::string>&)> arrange;
  // Usually 3. Node 11 is itself the fault of one case, as the fixture's Tolvane.cfg holds 10
  // records.
  int node;
  // Both the process's exit code and the number in the verdict. It can be 0: a status file cut to
  // 20 bytes still has the byte at 9 but not the one at 267, so the node's state is unknown, which
  // does not keep a wait from starting.
  int exitCode;
  std::string finding;  // a part of some line; "DIR" stands for the package directory
};

// GoogleTest finds this by argument-dependent lookup and prints the name with a failing case. The
// suite has no name generator, so the tests themselves are only numbered.
std::ostream& operator<<(std::ostream& out, const BrokenTree& tree) {
  return out << tree.name;
}

// Replaces each "DIR", so "DIR/Tolvane.opt: not found" with /tmp/a becomes "/tmp/a/Tolvane.opt:
// not found". The search is case-sensitive and leaves "NodeDir" alone. It starts from the front
// after each replacement, so the directory's own path must not contain "DIR", or the loop would
// not end.
std::string WithDir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

class SetupCheckBrokenTreeTest : public ::testing::TestWithParam<BrokenTree> {};

TEST_P(SetupCheckBrokenTreeTest, NamesTheFaultAndTheWaitsExitCodeAndWritesNothing) {
  const BrokenTree& tree = GetParam();
  BbsFixture bbs;
  // A copy of the fixture's variables, which arrange may extend.
  std::vector<std::string> environment = bbs.Environment();
  tree.arrange(bbs, environment);
  // Taken after arrange, so that the fault put into the tree does not count as something the check
  // wrote.
  const TreeImage before = ImageOf(bbs.Package());

  const RunResult result = Check(bbs, tree.node, environment);
  EXPECT_EQ(result.exitCode, tree.exitCode) << result.out << result.err;
  const std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  // Only the start is compared, as the rest of the verdict differs from case to case. The colon
  // after the number keeps an expected 5 from matching an exit code such as 50.
  EXPECT_TRUE(lines.back().starts_with("verdict: exit " + std::to_string(tree.exitCode) + ": "))
      << lines.back();
  const std::string finding = WithDir(tree.finding, bbs.Package().Dir());
  EXPECT_TRUE(Contains(result.out, finding)) << finding << "\n" << result.out;
  // Catches a created file as well as a changed one. This matters most for NodeConfigMissing,
  // where an ordinary start would create Tolvane.cfg.
  EXPECT_EQ(ImageOf(bbs.Package()), before);
}

// The name is relative to the package directory. Removing a file that is not there is no error for
// std::filesystem, so a misspelt name shows only when the expected finding fails to appear.
void Remove(const BbsFixture& bbs, const std::string& name) {
  std::filesystem::remove(bbs.Package().Path(name));
}

// A few trees of the in-process table (tests/check/), on the built program; the one without
// file sharing only here, where the lock calls can be made to fail.
INSTANTIATE_TEST_SUITE_P(
    Faults, SetupCheckBrokenTreeTest,
    ::testing::Values(
        BrokenTree{"OptionsMissing", [](BbsFixture& bbs, auto&) { Remove(bbs, "Tolvane.opt"); }, 3,
                   5,
                   "Tolvane.opt: DIR/Tolvane.opt not found: looked for DIR/Tolvane.opt and "
                   "DIR/TOLVANE.OPT"},
        BrokenTree{"NoFileSharing",
                   [](BbsFixture&, std::vector<std::string>& environment) {
                     for (const std::string& entry : testing::NoLocksEnvironment()) {
                       environment.push_back(entry);
                     }
                   },
                   3, 5,
                   "verdict: exit 5: no locks on this file system: a wait shows \"DOS Share / "
                   "Novell not detected.  See Tolvane.doc for information.\""},
        // Not created, as the run would: the check writes nothing.
        BrokenTree{"NodeConfigMissing", [](BbsFixture& bbs, auto&) { Remove(bbs, "Tolvane.cfg"); },
                   3, 10,
                   "verdict: exit 10: DIR/Tolvane.cfg is not there: a wait creates it empty"},
        BrokenTree{"BbsConfigOf99Lines",
                   [](BbsFixture& bbs, auto&) {
                     bbs.Package().WriteFile("pcb/node3/pcboard.dat",
                                             BbsConfigText(bbs.Status().Path(), 99));
                   },
                   3, 62,
                   "PCBOARD.DAT: DIR/pcb/node3/pcboard.dat ends after line 99: run-time error 62"},
        BrokenTree{"StatusFileTooShortForTheNode",
                   [](BbsFixture& bbs, auto&) { bbs.Status().Truncate(20); }, 3, 10,
                   "node 3's bitmap byte (at 9) or status letter (at 267) lies past the end: "
                   "unknown"}));

TEST(SetupCheckEndToEndTest, WaivedSharingIsNoFault) {
  BbsFixture bbs;
  // Starts from the lock-failing variables and not from bbs.Environment(), so that the value with
  // NS is the one TOLVANE entry added here.
  std::vector<std::string> environment = testing::NoLocksEnvironment();
  environment.push_back("TOLVANE=" + bbs.Package().Dir() + ";NS");
  const RunResult result = Check(bbs, 3, environment);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  // The failed lock test is still reported, but as waived. The same failure without NS ends with 5
  // in the NoFileSharing case above.
  EXPECT_TRUE(Contains(result.out, ": no locks on this file system: waived by NS")) << result.out;
}

// A file held against reading by another opener: where a wait tests that the file exists
// first (the node-status file) it takes it for missing, and says why; where it opens it
// straight away (the start-up check of Tolvane.cfg) it is the conflict that the handler
// retries. The holder's lock and its kind are named.
struct HeldFile {
  const char* file;  // under the package directory
  // The name the check prints before the path, both in the finding and in the holders line.
  const char* label;
  LockKind kind;
  // Decides whether a holder can be named: a classic lock belongs to a process, whereas an open
  // file description lock belongs to none, and the kernel reports no process id for it.
  LockStyle style;
  int exitCode;
  const char* finding;
  // "PID" stands for the holder's process id, known only once the lock is taken. The expected text
  // also includes the process name e2e_tests.
  const char* holder;
};

TEST(SetupCheckLinuxEndToEndTest, HeldFilesAreWhatAWaitWouldMeetAndTheirHoldersAreNamed) {
  const HeldFile cases[] = {
      {"pcb/usernet.xxx", "node-status file", LockKind::DenyRead, LockStyle::OpenFileDescription, 5,
       "node-status file: DIR/pcb/usernet.XXX not found: DIR/pcb/usernet.xxx is held by an open "
       "file description write lock on the share byte",
       "an open file description write lock on the share byte (no process named)"},
      {"Tolvane.cfg", "Tolvane.cfg", LockKind::DenyRead, LockStyle::Classic, 70,
       "Tolvane.cfg: DIR/Tolvane.cfg is held by process PID (e2e_tests) with a classic write lock "
       "on the share byte: run-time error 70",
       "process PID (e2e_tests) with a classic write lock on the share byte"},
  };
  for (const HeldFile& held : cases) {
    SCOPED_TRACE(held.file);
    BbsFixture bbs;
    const std::string path = bbs.Package().Path(held.file);
    const LockHolder holder(path, held.kind, held.style);
    const RunResult result = Check(bbs, 3, bbs.Environment());
    EXPECT_EQ(result.exitCode, held.exitCode) << result.out;
    const auto filled = [&](std::string text) {
      if (const std::size_t at = text.find("PID"); at != std::string::npos) {
        text.replace(at, 3, std::to_string(holder.Pid()));
      }
      return WithDir(text, bbs.Package().Dir());
    };
    const std::string finding = filled(held.finding);
    EXPECT_TRUE(Contains(result.out, finding)) << finding << "\n" << result.out;
    const std::string holderLine =
        filled("holders: " + std::string(held.label) + " " + path + ": " + held.holder);
    EXPECT_TRUE(Contains(result.out, holderLine)) << holderLine << "\n" << result.out;
  }
}

// A node under dosemu2 holds the status file, and its killed predecessors left 1,000 LCK..
// files in one of its marks: the holders line names the running process alone and counts the
// others' files.
TEST(SetupCheckLinuxEndToEndTest, LockFilesOfEndedProcessesAreCountedNotNamed) {
  const testing::PrivateTmp privateTmp;
  if (!privateTmp.Entered())
    GTEST_SKIP() << "the marks need a /tmp of the test's own: " << privateTmp.WhyNot();
  BbsFixture bbs;
  const std::string path = bbs.Package().Path("pcb/usernet.xxx");
  testing::MarkPlace place(testing::MarkPlace::Kind::PerUser, privateTmp);
  const testing::MarkHolder node(place, path, testing::MarkParts::ReadWriteDenyRead, LOCK_SH,
                                 "dosemu2.bin");
  // Numbers past any pid (the kernel's limit is 4194304), so that none of them runs.
  for (int i = 0; i < 1000; ++i) {
    std::ofstream(node.Marks()[2] + "/LCK.." + std::to_string(5000000 + i) + "_x");
  }
  const RunResult result = Check(bbs, 3, bbs.Environment());
  EXPECT_EQ(result.exitCode, 5) << result.out;
  const std::string holders = "process " + std::to_string(node.Pid()) +
                              " (dosemu2.bin) with dosemu2's marks .noncompat, .denyR, .R and .W;"
                              " and 1,000 lock files of processes that have ended";
  const std::string line = "holders: node-status file " + path + ": " + holders;
  EXPECT_TRUE(Contains(result.out, line + "\n")) << line << "\n" << result.out;
  for (const std::string& each : LinesOf(result.out)) EXPECT_LT(each.size(), 400u) << each;
}

// A share that has stopped answering, before the check has looked at it and after a check has
// (the kernel then still holds its names): the check is bounded as the wait is, asks the host
// nothing more about the files it could not read there, and ends as the wait ends, with the
// wait's own line as its cause.
TEST(SetupCheckShareLinuxRealTimeEndToEndTest, AShareThatDoesNotAnswerEndsTheCheckAsTheWait) {
  for (const bool lookedAtBefore : {false, true}) {
    SCOPED_TRACE(lookedAtBefore ? "looked at before" : "never looked at");
    BbsFixture bbs;
    testing::CachingShare share(bbs.Package().Dir() + "/pcb");
    if (!share.Serving()) {
      GTEST_SKIP() << "no share: " << share.WhyNot();
    }
    if (lookedAtBefore) {
      EXPECT_EQ(Check(bbs, 3, bbs.Environment()).exitCode, 0);
    }
    share.Stop();
    const auto start = std::chrono::steady_clock::now();
    const RunResult check = Check(bbs, 3, bbs.Environment());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const RunResult wait =
        RunBinary(VigilorRun({"/WaitDown:3:100"}, bbs.Environment(), bbs.Package().Dir()));
    share.Resume();
    // The exists test that gets no answer takes the file for missing, in the share's bound.
    EXPECT_LT(seconds, 3.5 + 2) << check.out;
    EXPECT_EQ(check.exitCode, 5) << check.out;
    EXPECT_EQ(wait.exitCode, 5) << wait.out << wait.err;
    const std::string dir = bbs.Package().Dir();
    const std::string cause = WithDir(
        "DIR/pcb/node3/pcboard.dat not found: list DIR/pcb: no answer from fuse.cachingshare on "
        "DIR/pcb (none before)",
        dir);
    const std::vector<std::string> lines = LinesOf(check.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("verdict: exit 5: " + cause + ": ")) << lines.back();
    // Its path is one too when the kernel still holds the share's names.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("holders: PCBOARD.DAT ") &&
             line.ends_with(": not asked, since the check could not read it");
    })) << check.out;
    EXPECT_EQ(wait.err, "vigilor: " + cause + "\n");
  }
}

// No byte of the output acts on a terminal: every line ends with its line end, and nothing
// else below a blank (or DEL) is there.
bool OnlyPrintable(const std::string& text) {
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if ((value < 0x20 && byte != '\n') || value == 0x7F) return false;
  }
  return true;
}

// A name that comes from outside (the environment, the package's and the BBS's files, a
// process) reaches the report quoted where it holds a byte to escape, and one finding stays one
// line: the verdict is always the last line, and always the real one.
struct OutsideName {
  const char* name;
  std::function<void(BbsFixture&, std::vector<std::string>&)> arrange;
  int exitCode;
  std::string finding;  // "DIR" stands for the package directory
};

TEST(SetupCheckEndToEndTest, NamesFromOutsideAreQuotedAndForgeNoLine) {
  const auto tolvane = [](std::string value) {
    return [value](BbsFixture&, std::vector<std::string>& environment) {
      environment = {"TOLVANE=" + value};
    };
  };
  const OutsideName cases[] = {
      {"TolvaneWithEscapeAndBell", tolvane("/x/\x1b[5m\a"), 5,
       "package directory: $'/x/\\e[5m\\a' (from TOLVANE=$'/x/\\e[5m\\a')"},
      {"TolvaneWithANewline", tolvane("/x\nverdict: exit 0: a wait on node 1 could start now"), 5,
       "Tolvane.opt: $'/x\\nverdict: exit 0: a wait on node 1 could start now/Tolvane.opt' not "
       "found"},
      {"DrivesWithAnEscape",
       [](BbsFixture&, std::vector<std::string>& environment) {
         environment.push_back("TOLVANE_DRIVES=C=/x\x1b[2J");
       },
       0, "TOLVANE_DRIVES: C: = $'/x\\e[2J': missing"},
      {"NodeDirWithANewline",
       [](BbsFixture& bbs, auto&) {
         bbs.Package().WriteNodeConfig({bbs.Package().Dir() + "/pcb/no\nde1"});
       },
       5, "node 1: NodeDir $'DIR/pcb/no\\nde1' = $'DIR/pcb/no\\nde1'"},
      {"LineFortyOneWithAnEscape",
       [](BbsFixture& bbs, auto&) {
         bbs.Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText("C:\\US\x1b[5mER"));
       },
       5, "line 41 $'C:\\\\US\\e[5mER' names "},
      {"NodeDirWithANul",
       [](BbsFixture& bbs, auto&) {
         bbs.Package().WriteNodeConfig({bbs.Package().Dir() + std::string("/pcb/node1\0JUNK", 15)});
       },
       0, "node 1: NodeDir $'DIR/pcb/node1\\x00JUNK' = "},
      {"OptionsAllZero",
       [](BbsFixture& bbs, auto&) {
         bbs.Package().WriteFile("Tolvane.opt", std::string(285, '\0'));
       },
       10, "version tag $'\\x00\\x00\\x00\\x00\\x00'"},
      {"VersionTagOfNuls",
       [](BbsFixture& bbs, auto&) {
         bbs.Package().WriteOptions({.versionTag = std::string(5, '\0')});
       },
       10, "version tag $'\\x00\\x00\\x00\\x00\\x00'"},
  };
  for (const OutsideName& c : cases) {
    SCOPED_TRACE(c.name);
    BbsFixture bbs;
    bbs.Status().SetNode(1, true, 'O');
    std::vector<std::string> environment = bbs.Environment();
    c.arrange(bbs, environment);
    const RunResult result = Check(bbs, 1, environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
    EXPECT_TRUE(OnlyPrintable(result.out)) << result.out;
    EXPECT_TRUE(OnlyPrintable(result.err)) << result.err;
    const std::vector<std::string> lines = LinesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("verdict: exit " + std::to_string(c.exitCode) + ": "))
        << lines.back();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("verdict:"); }),
              1)
        << result.out;
    const std::string finding = WithDir(c.finding, bbs.Package().Dir());
    EXPECT_TRUE(Contains(result.out, finding)) << finding << "\n" << result.out;
  }
}

// Started in the package's directory on a mapped drive C, as a batch file is: an early error's
// log would go to that drive's root, a later one to the node's directory.
TEST(SetupCheckEndToEndTest, WhereAnErrorWouldBeLoggedAtEachStage) {
  BbsFixture bbs;
  bbs.Package().WriteNodeConfig({"C:\\PCB\\NODE1"});
  const std::string dir = bbs.Package().Dir();
  const RunResult result = Check(bbs, 1, {"TOLVANE=C:\\", "TOLVANE_DRIVES=C=" + dir});
  for (const std::string& line :
       {"error log: before the node's record: \\TOLVANE.ERR, in the root of the current drive: " +
            dir + "/TOLVANE.ERR\n",
        "error log: after it: \"C:\\PCB\\NODE1\\TOLVANE.ERR\" = " + dir +
            "/pcb/node1/TOLVANE.ERR\n"}) {
    EXPECT_TRUE(Contains(result.out, line)) << line << "\n" << result.out;
  }
}

// A process names itself: a holder's name that would retitle the terminal is quoted.
TEST(SetupCheckLinuxEndToEndTest, AHoldersOwnNameIsQuoted) {
  BbsFixture bbs;
  const std::string path = bbs.Package().Path("Tolvane.cfg");
  const LockHolder holder(path, LockKind::DenyRead, LockStyle::Classic, "\x1b]0;owned\a");
  const RunResult result = Check(bbs, 3, bbs.Environment());
  EXPECT_TRUE(OnlyPrintable(result.out)) << result.out;
  const std::string line = "holders: Tolvane.cfg " + path + ": process " +
                           std::to_string(holder.Pid()) +
                           " ($'\\e]0;owned\\a') with a classic write lock on the share byte";
  EXPECT_TRUE(Contains(result.out, line)) << line << "\n" << result.out;
}

// Any local user can make a place for dosemu2's marks under /tmp, under any name.
TEST(SetupCheckLinuxEndToEndTest, AMarkPlacesNameIsQuoted) {
  const testing::PrivateTmp privateTmp;
  if (!privateTmp.Entered())
    GTEST_SKIP() << "the marks need a /tmp of the test's own: " << privateTmp.WhyNot();
  ASSERT_TRUE(
      std::filesystem::create_directories("/tmp/dosemu2_\x1b[5m\nverdict: exit 0/dosemu2_sh"));
  BbsFixture bbs;
  const RunResult result = Check(bbs, 3, bbs.Environment());
  EXPECT_TRUE(OnlyPrintable(result.out)) << result.out;
  EXPECT_TRUE(Contains(result.out,
                       "dosemu2 marks: looked in /tmp/dosemu2_sh, "
                       "$'/tmp/dosemu2_\\e[5m\\nverdict: exit 0/dosemu2_sh': 0 held"))
      << result.out;
}

}  // namespace
}  // namespace vigilor
