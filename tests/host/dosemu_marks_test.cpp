#include "host/linux/dosemu_marks.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "dos/files.h"
#include "support/as_other_user.h"
#include "support/btrfs_image.h"
#include "support/error_of.h"
#include "support/mark_holder.h"
#include "support/private_mounts.h"
#include "support/temp_tree.h"

namespace vigilor::linux_host {
namespace {

using testing::ErrorOf;
using testing::MarkHolder;
using testing::MarkPlace;
namespace MarkParts = testing::MarkParts;

HeldMarks Marks(std::initializer_list<MarkKind> kinds) {
  HeldMarks held;
  for (const MarkKind kind : kinds) held.set(static_cast<std::size_t>(kind));
  return held;
}

TEST(DosemuMarksTest, HeldMarksRefuseTheOpensDosemu2WouldRefuse) {
  using enum MarkKind;
  using Share = ShareRequest;
  using Access = DosAccess;
  struct Case {
    HeldMarks held;
    ShareRequest share;
    DosAccess access;
    bool refused;
  };
  const HeldMarks denyRead = Marks({NonCompat, DenyRead, Read, Write});
  const HeldMarks denyWrite = Marks({NonCompat, DenyWrite, Read});
  const HeldMarks compat = Marks({Compat, Read, Write});
  const HeldMarks readerDenyingNone = Marks({NonCompat, Read});
  const HeldMarks writerDenyingNone = Marks({NonCompat, Read, Write});
  for (const Case& c : {
           Case{denyRead, Share::DenyNone, Access::Read, true},
           Case{denyRead, Share::DenyNone, Access::Write, false},
           Case{denyWrite, Share::DenyNone, Access::Read, false},
           Case{denyWrite, Share::DenyNone, Access::ReadWrite, true},  // Tolvane.cfg, USERNET.XXX
           Case{compat, Share::DenyNone, Access::Read, true},
           Case{readerDenyingNone, Share::DenyNone, Access::ReadWrite, false},
           Case{readerDenyingNone, Share::DenyWrite, Access::Read, false},
           Case{writerDenyingNone, Share::DenyWrite, Access::Read, true},
           Case{readerDenyingNone, Share::DenyRead, Access::Write, true},
           // The compatibility-mode reader (PCBOARD.DAT).
           Case{denyWrite, Share::Compatibility, Access::Read, false},
           Case{denyRead, Share::Compatibility, Access::Read, true},
           Case{writerDenyingNone, Share::Compatibility, Access::Read, true},
           Case{readerDenyingNone, Share::Compatibility, Access::Read, false},
           Case{compat, Share::Compatibility, Access::Read, false},
           Case{readerDenyingNone, Share::Compatibility, Access::Write, true},
           Case{Marks({DenyRead, Write}), Share::Compatibility, Access::Read, false},
           Case{HeldMarks(), Share::DenyNone, Access::ReadWrite, false},
       }) {
    EXPECT_EQ(MarksRefuse(c.held, c.share, c.access), c.refused)
        << c.held << " share " << static_cast<int>(c.share) << " access "
        << static_cast<int>(c.access);
  }
}

// Every combination of held marks against each of the program's opens, as its mode words give
// them, with the refusals written out from dosemu2's rules: deny none conflicts on .compat (an
// open that only reads not unless .W too), on .denyR when it reads, on .denyW when it writes;
// the compatibility-mode reader only on .noncompat with .denyR or .W.
TEST(DosemuMarksTest, EveryCombinationOfHeldMarksAgainstEachOfTheProgramsOpens) {
  using Share = ShareRequest;
  using Access = DosAccess;
  struct Open {
    std::uint16_t modeWord;  // 0: the readable test, which opens deny none to read
    ShareRequest share;
    DosAccess access;
    std::size_t column;  // in the expectations below
  };
  const Open opens[] = {
      {FileModes::BinaryReadShared, Share::DenyNone, Access::Read, 0},            // 4120h
      {FileModes::RandomReadShared, Share::DenyNone, Access::Read, 0},            // 4104h
      {0, Share::DenyNone, Access::Read, 0},                                      // readable test
      {FileModes::BinaryReadWriteShared, Share::DenyNone, Access::ReadWrite, 1},  // 4320h
      {FileModes::RandomReadWriteShared, Share::DenyNone, Access::ReadWrite, 1},  // 4304h
      {FileModes::AppendReadWriteShared, Share::DenyNone, Access::ReadWrite, 1},  // 4308h
      {FileModes::AppendWriteShared, Share::DenyNone, Access::Write, 2},          // 4208h
      {FileModes::InputCompatibility, Share::Compatibility, Access::Read, 3},     // 0001h
  };
  // Held marks in the order of MarkKind (C .compat, N .noncompat, r .denyR, w .denyW, R .R,
  // W .W); refusals (x) of deny none reading, deny none reading and writing, deny none
  // writing, compatibility reading.
  struct Row {
    const char* held;
    const char* refused;
  };
  const Row rows[] = {
      {"......", "...."}, {"C.....", ".xx."}, {".N....", "...."}, {"CN....", ".xx."},
      {"..r...", "xx.."}, {"C.r...", "xxx."}, {".Nr...", "xx.x"}, {"CNr...", "xxxx"},
      {"...w..", ".xx."}, {"C..w..", ".xx."}, {".N.w..", ".xx."}, {"CN.w..", ".xx."},
      {"..rw..", "xxx."}, {"C.rw..", "xxx."}, {".Nrw..", "xxxx"}, {"CNrw..", "xxxx"},
      {"....R.", "...."}, {"C...R.", ".xx."}, {".N..R.", "...."}, {"CN..R.", ".xx."},
      {"..r.R.", "xx.."}, {"C.r.R.", "xxx."}, {".Nr.R.", "xx.x"}, {"CNr.R.", "xxxx"},
      {"...wR.", ".xx."}, {"C..wR.", ".xx."}, {".N.wR.", ".xx."}, {"CN.wR.", ".xx."},
      {"..rwR.", "xxx."}, {"C.rwR.", "xxx."}, {".NrwR.", "xxxx"}, {"CNrwR.", "xxxx"},
      {".....W", "...."}, {"C....W", "xxx."}, {".N...W", "...x"}, {"CN...W", "xxxx"},
      {"..r..W", "xx.."}, {"C.r..W", "xxx."}, {".Nr..W", "xx.x"}, {"CNr..W", "xxxx"},
      {"...w.W", ".xx."}, {"C..w.W", "xxx."}, {".N.w.W", ".xxx"}, {"CN.w.W", "xxxx"},
      {"..rw.W", "xxx."}, {"C.rw.W", "xxx."}, {".Nrw.W", "xxxx"}, {"CNrw.W", "xxxx"},
      {"....RW", "...."}, {"C...RW", "xxx."}, {".N..RW", "...x"}, {"CN..RW", "xxxx"},
      {"..r.RW", "xx.."}, {"C.r.RW", "xxx."}, {".Nr.RW", "xx.x"}, {"CNr.RW", "xxxx"},
      {"...wRW", ".xx."}, {"C..wRW", "xxx."}, {".N.wRW", ".xxx"}, {"CN.wRW", "xxxx"},
      {"..rwRW", "xxx."}, {"C.rwRW", "xxx."}, {".NrwRW", "xxxx"}, {"CNrwRW", "xxxx"},
  };
  std::set<std::string> combinations;
  for (const Row& row : rows) {
    HeldMarks held;
    for (std::size_t kind = 0; kind < MarkKindCount; ++kind) held.set(kind, row.held[kind] != '.');
    combinations.insert(row.held);
    for (const Open& open : opens) {
      EXPECT_EQ(MarksRefuse(held, open.share, open.access), row.refused[open.column] == 'x')
          << "held " << row.held << ", mode word " << std::hex << open.modeWord;
    }
  }
  EXPECT_EQ(combinations.size(), std::size_t{1} << MarkKindCount);
}

TEST(DosemuMarksTest, OnlyHeldSharedFlocksHoldAMark) {
  const std::optional<SharedFlock> none;
  const std::pair<const char*, std::optional<SharedFlock>> lines[] = {
      {"1: FLOCK  ADVISORY  READ 19279 fe:00:247066 0 EOF",
       SharedFlock{{{0xfe, 0}, 247066}, 19279}},
      {"4: FLOCK  ADVISORY  READ 812 103:0a:12", SharedFlock{{{0x103, 0x0a}, 12}, 812}},
      // A holder in no PID namespace this one sees.
      {"8: FLOCK  ADVISORY  READ 0 00:2c:257 0 EOF", SharedFlock{{{0, 0x2c}, 257}, 0}},
      {"1: -> FLOCK  ADVISORY  READ 19300 fe:00:247066 0 EOF", none},  // a waiter
      {"7: FLOCK  ADVISORY  WRITE 19301 fe:00:247067 0 EOF", none},    // a node testing it
      {"2: POSIX  ADVISORY  READ 19167 fe:00:10953657 0 0", none},
      {"3: OFDLCK ADVISORY  READ  -1 00:2d:999 4294967296 4294967296", none},
      {"5: FLOCK  ADVISORY  READ 813 zz:0a:12 0 EOF", none},
      {"6: FLOCK  ADVISORY  READ 814 08:01", none},
      {"", none},
  };
  for (const auto& [line, object] : lines) EXPECT_EQ(SharedFlockOf(line), object) << line;
}

TEST(DosemuMarksTest, AMountsDeviceIsFoundByItsId) {
  const std::string mountInfo =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw\n"
      "361 29 0:35 /@home /home rw,relatime shared:5 - btrfs /dev/sda2 rw\n"
      "3 1 zz:0 / /bad rw - tmpfs tmpfs rw";
  EXPECT_EQ(MountDevice(mountInfo, 36), (DeviceNumber{98, 0}));
  EXPECT_EQ(MountDevice(mountInfo, 361), (DeviceNumber{0, 35}));
  EXPECT_EQ(MountDevice(mountInfo, 35), std::nullopt);
  EXPECT_EQ(MountDevice(mountInfo, 3), std::nullopt);
}

// Marks held by a second process, as dosemu2 holds them, seen through the program's opens.
class HeldMarksTest : public ::testing::TestWithParam<MarkPlace::Kind> {
 protected:
  HeldMarksTest() : place(GetParam()) {}

  testing::TempTree tree;
  MarkPlace place;
  Environment environment{{}};
  FileChannels files{environment};
};

TEST_P(HeldMarksTest, DenyReadKeepsOutEveryReaderUntilTheFileIsClosed) {
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  MarkHolder holder(place, name, MarkParts::ReadWriteDenyRead);
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared); }), 70);
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 0, FileModes::InputCompatibility); }), 70);
  EXPECT_FALSE(CanOpenForReading(name, environment));
  holder.Release();
  files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared);
  EXPECT_TRUE(CanOpenForReading(name, environment));
}

TEST_P(HeldMarksTest, DenyWriteOnPcboardDatKeepsOutNoReader) {
  const std::string name = tree.Write("PCBOARD.DAT", "line\r\n");
  MarkHolder holder(place, name, MarkParts::ReadDenyWrite);
  files.OpenFile(name, 1, 0, FileModes::InputCompatibility);
  EXPECT_EQ(files.ReadTextLine(1), "line");
  EXPECT_TRUE(CanOpenForReading(name, environment));
  // An open that writes, as DOS counts it, is kept out whatever the host open does.
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 2, 0, FileModes::BinaryReadWriteShared); }), 70);
}

// A mark names its file by device and inode, however the emulator spelled the path.
TEST_P(HeldMarksTest, AMarkIsItsFilesThroughALinkAndNoOtherFilesOfTheSameName) {
  const std::string name = tree.Write("pcb/USERNET.XXX", "status");
  const std::string other = tree.Write("other/USERNET.XXX", "status");
  std::filesystem::create_directory_symlink(tree.Path("pcb"), tree.Path("linked"));
  {
    MarkHolder elsewhere(place, other, MarkParts::ReadWriteDenyRead);
    files.OpenFile(name, 1, 0, FileModes::BinaryReadWriteShared);
    files.CloseFile(1);
  }
  MarkHolder linked(place, tree.Path("linked/USERNET.XXX"), MarkParts::ReadWriteDenyRead);
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 0, FileModes::BinaryReadWriteShared); }), 70);
}

TEST_P(HeldMarksTest, StaleMarksMeanNothing) {
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  MarkHolder holder(place, name, MarkParts::ReadWriteDenyRead);
  holder.Abandon();
  for (const std::string& mark : holder.Marks()) ASSERT_TRUE(std::filesystem::exists(mark));
  files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared);
  EXPECT_TRUE(CanOpenForReading(name, environment));
}

// An exclusive flock on a mark is another dosemu2 testing it at its own open, not a hold.
TEST_P(HeldMarksTest, OnlyASharedFlockHoldsAMark) {
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  {
    MarkHolder testing(place, name, {".denyR"}, LOCK_EX);
    files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared);
    files.CloseFile(1);
  }
  MarkHolder holding(place, name, {".denyR"}, LOCK_SH);
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared); }), 70);
}

// A node that holds a file in compatibility mode to read it lets in the opens that only read
// and deny no reading; once it writes, it keeps out every open.
TEST_P(HeldMarksTest, ACompatibilityReaderKeepsOutOnlyTheOpensThatWrite) {
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  {
    MarkHolder reader(place, name, {"", ".compat", ".R"});
    files.OpenFile(name, 1, 87, FileModes::RandomReadShared);
    files.CloseFile(1);
    EXPECT_TRUE(CanOpenForReading(name, environment));
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared); }), 70);
  }
  MarkHolder writer(place, name, {"", ".compat", ".R", ".W"});
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 87, FileModes::RandomReadShared); }), 70);
  EXPECT_FALSE(CanOpenForReading(name, environment));
}

// A mark names a host file, never the program's own view of itself through /proc: not its
// open descriptors, not its working directory, not through a link that leads there.
TEST_P(HeldMarksTest, MarksThroughTheProgramsOwnProcNameNoFile) {
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  // The open about to be made gets the lowest free descriptor.
  const int next = dup(0);
  close(next);
  const std::string ownDescriptor = "/proc/self/fd/" + std::to_string(next);
  std::filesystem::create_symlink(ownDescriptor, tree.Path("elsewhere"));
  struct InTree {
    explicit InTree(const std::filesystem::path& tree) { std::filesystem::current_path(tree); }
    ~InTree() { std::filesystem::current_path(cwd); }
    std::filesystem::path cwd = std::filesystem::current_path();
  } inTree(tree.Root());
  for (const std::string& marked :
       {ownDescriptor, std::string("/proc/self/cwd/Tolvane.cfg"), tree.Path("elsewhere")}) {
    SCOPED_TRACE(marked);
    for (const MarkResolution resolution :
         {MarkResolution::NoMagicLinks, MarkResolution::AvoidingProc}) {
      EXPECT_EQ(FileOfMarkedPath(marked, resolution), std::nullopt);
    }
    MarkHolder holder(place, marked, MarkParts::ReadWriteDenyRead);
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared); }), 0);
    files.CloseFile(1);
  }
}

// Nothing under the marks changes and no lock of the program's lands on one.
TEST_P(HeldMarksTest, MarksAreOnlyLookedAt) {
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  MarkHolder holder(place, name, MarkParts::ReadWriteDenyRead);
  const auto before = testing::MarksSnapshot(holder);
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared); }), 70);
  EXPECT_FALSE(CanOpenForReading(name, environment));
  EXPECT_EQ(testing::MarksSnapshot(holder), before);
  EXPECT_EQ(testing::LocksOf(getpid()), std::vector<std::string>());
}

// Marks of another user count as the test's own do; a place that may not be listed holds none.
TEST_P(HeldMarksTest, AnotherUsersMarksCountUnlessTheyCannotBeListed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to look as another user";
  chmod(tree.Root().c_str(), 0755);
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  chmod(name.c_str(), 0644);
  MarkHolder holder(place, name, MarkParts::ReadWriteDenyRead);
  const auto refused = [&] {
    FileChannels own(environment);
    return ErrorOf([&] { own.OpenFile(name, 1, 87, FileModes::RandomReadShared); }) == 70;
  };
  EXPECT_TRUE(testing::AsOtherUser(refused));
  struct stat info {};
  ASSERT_EQ(stat(place.Dir().c_str(), &info), 0);
  chmod(place.Dir().c_str(), 0700);
  EXPECT_TRUE(testing::AsOtherUser([&] { return !refused(); }));
  chmod(place.Dir().c_str(), info.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(BothPlaces, HeldMarksTest,
                         ::testing::Values(MarkPlace::Kind::PerUser, MarkPlace::Kind::Older),
                         [](const auto& info) {
                           return info.param == MarkPlace::Kind::PerUser ? "PerUser" : "Older";
                         });

// Both ways of following a marked path reach the file through ordinary links.
TEST(DosemuMarksTest, MarkedPathsFollowOrdinaryLinks) {
  testing::TempTree tree;
  const std::string name = tree.Write("pcb/USERNET.XXX", "status");
  std::filesystem::create_directory_symlink(tree.Path("pcb"), tree.Path("linked"));
  std::filesystem::create_symlink("../pcb/USERNET.XXX", tree.Path("pcb/relative"));
  struct stat info {};
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  const LockedObject file{{major(info.st_dev), minor(info.st_dev)}, info.st_ino};
  for (const MarkResolution resolution :
       {MarkResolution::NoMagicLinks, MarkResolution::AvoidingProc}) {
    EXPECT_EQ(FileOfMarkedPath(name, resolution), file);
    EXPECT_EQ(FileOfMarkedPath(tree.Path("linked/USERNET.XXX"), resolution), file);
    EXPECT_EQ(FileOfMarkedPath(tree.Path("linked/./relative"), resolution), file);
    EXPECT_EQ(FileOfMarkedPath(tree.Path("linked/missing"), resolution), std::nullopt);
  }
}

// tmpfs numbers its inodes per mount from 1, so the same small inode numbers come back on
// every one, all on devices of major 0; btrfs numbers them per subvolume, and /proc/locks shows
// every subvolume under the superblock's one device. A stale mark and an unrelated shared flock
// on a file of another tmpfs or subvolume with the mark's inode number is no hold. A held mark
// is one: on btrfs because the lock's process is one of the mark's own, a process its LCK..
// files name or one that has its directory open (dosemu2's file service, holding the lock for
// the process that the LCK.. file names).
class DosemuMarksOnFreshInodesTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DosemuMarksOnFreshInodesTest, AFlockOfTheMarksInodeElsewhereHoldsOnlyForTheMarksProcesses) {
  testing::TempTree tree;
  const std::string name = tree.Write("Tolvane.cfg", std::string(87, 'x'));
  const std::string options = tree.Write("Tolvane.opt", std::string(87, 'x'));
  const std::string text = tree.Write("Tolvane.dat", std::string(87, 'x'));
  testing::PrivateMounts mounts;
  std::optional<testing::BtrfsImage> btrfs;
  std::string marksRoot = tree.MakeDirectory("tmp");
  std::string other = tree.MakeDirectory("other");
  if (GetParam() == "btrfs") {
    btrfs.emplace(mounts, tree.Root().string(), std::vector<std::string>{"tmp", "other"});
    if (!btrfs->Ready()) GTEST_SKIP() << btrfs->WhyNot();
    marksRoot = btrfs->Path("tmp");
    other = btrfs->Path("other");
  } else if (!mounts.MountTmpfs(marksRoot) || !mounts.MountTmpfs(other)) {
    GTEST_SKIP() << mounts.WhyNot();
  }
  MarkPlace place(MarkPlace::Kind::Older, marksRoot);
  const testing::StaleMarkBesideAFlockOfItsInode stale(place, name, other);

  Environment environment{{}};
  FileChannels files{environment};
  files.OpenFile(name, 1, 87, FileModes::RandomReadWriteShared);
  EXPECT_TRUE(CanOpenForReading(name, environment));
  MarkHolder held(place, options, {".denyR"});
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(options, 2, 0, FileModes::BinaryReadShared); }), 70);
  MarkHolder served(place, text, {".denyR"}, LOCK_SH, {}, MarkHolder::Claim::ByParent);
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(text, 2, 0, FileModes::BinaryReadShared); }), 70);
  const std::vector<std::string> census = CensusOfMarks(place.Root()).held;
  EXPECT_EQ(std::set<std::string>(census.begin(), census.end()),
            (std::set<std::string>{held.Marks().front(), served.Marks().front()}));
}

INSTANTIATE_TEST_SUITE_P(TmpfsAndBtrfs, DosemuMarksOnFreshInodesTest,
                         ::testing::Values("tmpfs", "btrfs"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vigilor::linux_host
