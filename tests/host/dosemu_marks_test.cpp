#include "host/linux/dosemu_marks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos/files.h"
#include "support/as_other_user.h"
#include "support/error_of.h"
#include "support/mark_holder.h"
#include "support/temp_tree.h"

namespace vigilor::posix {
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

TEST(DosemuMarksTest, OnlyHeldFlocksCount) {
  const std::string locks =
      "1: FLOCK  ADVISORY  READ 19279 fe:00:247066 0 EOF\n"
      "1: -> FLOCK  ADVISORY  WRITE 19300 fe:00:247066 0 EOF\n"
      "2: POSIX  ADVISORY  WRITE 19167 fe:00:10953657 0 0\n"
      "3: OFDLCK ADVISORY  READ  -1 00:2d:999 4294967296 4294967296\n"
      "4: FLOCK  ADVISORY  WRITE 812 103:0a:12\n"
      "5: FLOCK  ADVISORY  WRITE 813 zz:0a:12 0 EOF\n"
      "6: FLOCK  ADVISORY  WRITE 814 08:01";
  EXPECT_EQ(HeldFlocks(locks), (std::vector<LockedObject>{{0xfe, 0, 247066}, {0x103, 0x0a, 12}}));
  EXPECT_TRUE(HeldFlocks("").empty());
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

}  // namespace
}  // namespace vigilor::posix
