// Who holds a file, as the Linux host finds it: the names in a mark's directory, a process's
// command name, the text of the holders, and the holders of real locks and marks taken by a
// second process.
#include "host/linux/file_holders.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <optional>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"
#include "support/lock_holder.h"
#include "support/mark_holder.h"
#include "support/temp_tree.h"

namespace vigilor::linux_host {
namespace {

using testing::LockHolder;
using testing::LockKind;
using testing::LockStyle;
using testing::MarkHolder;
using testing::MarkPlace;

// The pid is the run of digits right after the exact, case-sensitive prefix "LCK..", ended by an
// underscore or by the end of the name. "LCK..4242_aB3dEf" gives 4242, but "LCK..42x_aB3dEf" gives
// nothing rather than 42: a name that fits in part must not put the blame on some unrelated
// process.
TEST(FileHoldersTest, AClaimersFileNamesItsPid) {
  const struct {
    const char* name;
    // Empty when the name claims nothing. Pid 0 is refused too, since a FileHolder uses 0 for a
    // holder whose process is not known.
    std::optional<long> pid;
  } cases[] = {
      {"LCK..4242_aB3dEf", 4242},
      {"LCK..1_x", 1},
      {"LCK..77", 77},  // no random part: still the process's claim
      {"LCK.._aB3dEf", std::nullopt},
      {"LCK..x42_aB3dEf", std::nullopt},
      {"LCK..42x_aB3dEf", std::nullopt},
      {"LCK..-42_aB3dEf", std::nullopt},
      {"LCK..+42_aB3dEf", std::nullopt},
      {"LCK..0_aB3dEf", std::nullopt},
      {"LCK..99999999999999999999_a", std::nullopt},  // past a long
      {"lck..42_aB3dEf", std::nullopt},
      {"LCK.42_aB3dEf", std::nullopt},
      {"markXXXXXX", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClaimerPid(c.name), c.pid) << c.name;
}

TEST(FileHoldersTest, ACommandNameIsReadWithoutItsLineEnd) {
  testing::TempTree proc;
  proc.Write("10/comm", "dosemu2.bin\n");
  proc.Write("11/comm", "\x1b]0;owned\a\tx\n");
  proc.Write("12/comm", "caf\xc3\xa9\n");
  proc.Write("13/comm", "");
  const std::string root = proc.Root().string();
  EXPECT_EQ(CommandNameOf(10, root), "dosemu2.bin");
  EXPECT_EQ(CommandNameOf(11, root), "\x1b]0;owned\a\tx");
  EXPECT_EQ(CommandNameOf(12, root), "caf\xc3\xa9");
  EXPECT_EQ(CommandNameOf(13, root), "");
  EXPECT_EQ(CommandNameOf(14, root), "");  // no such process
  // The real /proc: a holder's own name, not the name of the one who asks.
  LockHolder holder(proc.Write("file", "x"), LockKind::DenyRead, LockStyle::Classic, "nodeholder");
  EXPECT_EQ(CommandNameOf(holder.Pid()), "nodeholder");
}

TEST(FileHoldersTest, HoldersAreSaidInOneClause) {
  FileHolder classic{HoldKind::ClassicLock, 4242, "dosemu2.bin", true, {}};
  FileHolder unnamed{HoldKind::ClassicLock, 4242, "", false, {}};
  FileHolder outside{HoldKind::ClassicLock, 0, "", true, {}};
  FileHolder description{HoldKind::OpenDescriptionLock, 0, "", true, {}};
  FileHolder marked{HoldKind::DosemuMark, 77, "dosemu2.bin", true, {".noncompat", ".denyR", ".W"}};
  FileHolder unclaimed{HoldKind::DosemuMark, 0, "", true, {".denyW"}};
  FileHolder opened{HoldKind::OpenBySystem, 9, "NODE.EXE", true, {}};
  FileHolder ended{HoldKind::EndedClaims, 0, "", true, {}, 1000};
  FileHolder endedOne{HoldKind::EndedClaims, 0, "", true, {}, 1};
  FileHolders seven;
  for (long pid = 1; pid <= 7; ++pid) seven.push_back({HoldKind::OpenBySystem, pid, "N", true, {}});
  // A process names itself: its name reaches no terminal raw.
  FileHolder titled{HoldKind::ClassicLock, 5, "\x1b]0;owned\a\tx", true, {}};
  FileHolder accented{HoldKind::ClassicLock, 6, "caf\xc3\xa9", true, {}};
  const struct {
    FileHolders holders;
    const char* text;
  } cases[] = {
      {{classic}, "process 4242 (dosemu2.bin) with a classic write lock on the share byte"},
      {{unnamed}, "process 4242 with a classic read lock on the share byte"},
      {{outside}, "another program with a classic write lock on the share byte"},
      {{description}, "an open file description write lock on the share byte (no process named)"},
      {{marked}, "process 77 (dosemu2.bin) with dosemu2's marks .noncompat, .denyR and .W"},
      {{marked, unclaimed},
       "process 77 (dosemu2.bin) with dosemu2's marks .noncompat, .denyR and .W; "
       "another program with dosemu2's mark .denyW"},
      {{opened}, "process 9 (NODE.EXE), which has it open"},
      {{titled}, "process 5 ($'\\e]0;owned\\a\\tx') with a classic write lock on the share byte"},
      {{accented}, "process 6 (caf\xc3\xa9) with a classic write lock on the share byte"},
      {{}, "another program"},
      // The running holders first, at most five; the files of ended ones only counted.
      {seven,
       "process 1 (N), which has it open; process 2 (N), which has it open; process 3 (N), "
       "which has it open; process 4 (N), which has it open; process 5 (N), which has it open; "
       "and 2 more"},
      {{marked, ended},
       "process 77 (dosemu2.bin) with dosemu2's marks .noncompat, .denyR and .W; "
       "and 1,000 lock files of processes that have ended"},
      {{unclaimed, endedOne},
       "another program with dosemu2's mark .denyW; and 1 lock file of a process that has ended"},
  };
  for (const auto& c : cases) EXPECT_EQ(HoldersText(c.holders), c.text);
}

// The processes that claim marks come first, the marks nobody claims last: the line names the
// process to look at before "another program".
TEST(FileHoldersTest, ClaimedMarksComeBeforeUnclaimedOnes) {
  testing::TempTree tree;
  const LockHolder claimer(tree.Write("file", "x"), LockKind::DenyRead, LockStyle::Classic,
                           "claimer");
  tree.Write("claimed/LCK.." + std::to_string(claimer.Pid()) + "_aB3dEf", "");
  const std::string unclaimed = tree.MakeDirectory("unclaimed");
  const FileHolders holders =
      MarkHolders({{MarkKind::NonCompat, unclaimed}, {MarkKind::DenyWrite, tree.Path("claimed")}});
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0].pid, claimer.Pid());
  EXPECT_EQ(holders[0].command, "claimer");
  EXPECT_EQ(holders[0].marks, std::vector<std::string>{".denyW"});
  EXPECT_EQ(holders[1].pid, 0);
  EXPECT_EQ(holders[1].marks, std::vector<std::string>{".noncompat"});
}

// A held mark's LCK.. files of processes that have ended (a node's dosemu2 killed, again and
// again) are counted, not named: only the running claimer is a holder.
TEST(FileHoldersTest, TheLockFilesOfEndedProcessesAreOnlyCounted) {
  testing::TempTree tree;
  const LockHolder claimer(tree.Write("file", "x"), LockKind::DenyRead, LockStyle::Classic,
                           "claimer");
  tree.Write("mark/LCK.." + std::to_string(claimer.Pid()) + "_aB3dEf", "");
  // Numbers past any pid (the kernel's limit is 4194304), so that none of them runs.
  for (int i = 0; i < 1000; ++i) tree.Write("mark/LCK.." + std::to_string(5000000 + i) + "_x", "");
  tree.Write("gone/LCK..5999999_x", "");
  const FileHolders holders =
      MarkHolders({{MarkKind::DenyRead, tree.Path("mark")}, {MarkKind::Write, tree.Path("gone")}});
  const FileHolders expected{
      {HoldKind::DosemuMark, claimer.Pid(), "claimer", true, {".denyR"}},
      {HoldKind::DosemuMark, 0, "", true, {".W"}},
      {HoldKind::EndedClaims, 0, "", true, {}, 1001},
  };
  EXPECT_EQ(holders, expected);
}

// What --check asks: who holds the file now, from a second process's real lock or marks.
TEST(FileHoldersTest, TheHoldersOfAFileNowAreFoundWhateverTheyRefuse) {
  testing::TempTree tree;
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  // A file nobody holds and a file that does not exist both give an empty list, so this call
  // cannot tell them apart.
  EXPECT_EQ(HostFileHolders(name), FileHolders());
  EXPECT_EQ(HostFileHolders(tree.Path("missing")), FileHolders());
  {
    // Each lock lives in its own block, so its process has let go before the next holder starts.
    // Otherwise the exact comparisons would find two holders.
    LockHolder classic(name, LockKind::DenyWrite, LockStyle::Classic, "classicnode");
    EXPECT_EQ(HostFileHolders(name),
              FileHolders({{HoldKind::ClassicLock, classic.Pid(), "classicnode", false, {}}}));
  }
  {
    LockHolder description(name, LockKind::DenyRead, LockStyle::OpenFileDescription);
    EXPECT_EQ(HostFileHolders(name),
              FileHolders({{HoldKind::OpenDescriptionLock, 0, "", true, {}}}));
  }
  // The place is made before the holder that puts its marks there, and is destroyed after it.
  MarkPlace place(MarkPlace::Kind::PerUser);
  MarkHolder marks(place, name, testing::MarkParts::ReadDenyWrite, LOCK_SH, "dosemu2.bin");
  // The fourth value is true although .denyW denies writing. For marks, the names in the list tell
  // what is refused, not this flag.
  EXPECT_EQ(HostFileHolders(name), FileHolders({{HoldKind::DosemuMark,
                                                 marks.Pid(),
                                                 "dosemu2.bin",
                                                 true,
                                                 {".noncompat", ".denyW", ".R"}}}));
}

// A refused open carries who refused it in its cause.
TEST(FileHoldersTest, ARefusedOpenCarriesItsHolders) {
  testing::TempTree tree;
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  // Turns a refusal into the list of its holders. The finding is checked first, so that a failure
  // for another reason does not show up merely as a wrong list.
  const auto holdersOfOpen = [&] {
    try {
      // This open denies nothing itself, so the conflict has to come from what the holder denies.
      HostFile file(name, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::ReadWrite);
    } catch (const HostFailure& failure) {
      EXPECT_EQ(failure.Cause().finding, HostFinding::HeldByAnother);
      return failure.Cause().holders;
    }
    // ADD_FAILURE rather than FAIL, because FAIL returns without a value and this lambda must
    // return a list.
    ADD_FAILURE() << "the open was not refused";
    return FileHolders();
  };
  {
    LockHolder classic(name, LockKind::DenyRead, LockStyle::Classic, "classicnode");
    EXPECT_EQ(holdersOfOpen(),
              FileHolders({{HoldKind::ClassicLock, classic.Pid(), "classicnode", true, {}}}));
  }
  // The other kind of marks directory than in the test before, so that both are searched for real
  // marks.
  MarkPlace place(MarkPlace::Kind::Older);
  MarkHolder marks(place, name, testing::MarkParts::ReadWriteDenyRead, LOCK_SH, "dosemu2.bin");
  EXPECT_EQ(holdersOfOpen(), FileHolders({{HoldKind::DosemuMark,
                                           marks.Pid(),
                                           "dosemu2.bin",
                                           true,
                                           {".noncompat", ".denyR", ".R", ".W"}}}));
}

}  // namespace
}  // namespace vigilor::linux_host
