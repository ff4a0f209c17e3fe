#include "host/host_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/linux/mount_table.h"
#include "support/lock_holder.h"
#include "support/mark_holder.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

using linux_host::HoldsUnseen;
using linux_host::MountEntry;
using linux_host::ParseMountLine;

TEST(MountTableTest, LinesGiveDeviceMountPointTypeAndBothSetsOfOptions) {
  const auto entry = ParseMountLine(
      "36 35 0:52 / /srv/dos\\040c rw,relatime shared:1 master:2 - nfs4 server:/export "
      "rw,vers=4.2,local_lock=none");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->device, "0:52");
  EXPECT_EQ(entry->mountPoint, "/srv/dos c");
  EXPECT_EQ(entry->type, "nfs4");
  EXPECT_EQ(entry->options, "rw,relatime,rw,vers=4.2,local_lock=none");
  // No optional fields at all, and a line cut short.
  EXPECT_EQ(ParseMountLine("22 1 8:1 / / rw - ext4 /dev/sda1 rw")->type, "ext4");
  EXPECT_FALSE(ParseMountLine("22 1 8:1 / / rw shared:1"));
  EXPECT_FALSE(ParseMountLine(""));
}

TEST(MountTableTest, OptionsThatHideTheNodesHolds) {
  struct Case {
    FileSystemKind kind;
    const char* options;
    const char* unseen;  // a part of the reason, or empty for none
  };
  const Case cases[] = {
      {FileSystemKind::Nfs, "rw,vers=3,nolock,proto=tcp", "mounted with nolock"},
      {FileSystemKind::Nfs, "rw,vers=4.2,local_lock=all", "mounted with local_lock=all"},
      {FileSystemKind::Nfs, "rw,local_lock=posix", "mounted with local_lock=posix"},
      {FileSystemKind::Nfs, "rw,vers=4.2,local_lock=none", ""},
      {FileSystemKind::Nfs, "rw,nolockd", ""},
      {FileSystemKind::Cifs, "rw,vers=3.1.1,nobrl,cache=strict", "mounted with nobrl"},
      {FileSystemKind::Cifs, "rw,vers=3.1.1", ""},
      {FileSystemKind::Local, "rw,nolock,nobrl", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.options);
    const std::string unseen = HoldsUnseen(row.kind, row.options);
    if (*row.unseen == '\0') {
      EXPECT_EQ(unseen, "");
    } else {
      EXPECT_NE(unseen.find(row.unseen), std::string::npos) << unseen;
    }
  }
}

TEST(HostFactsTest, FileSystemOfALocalFileAndOfProc) {
  testing::TempTree tree;
  tree.Write("file", "x");
  const auto local = HostFileSystemOf(tree.Path("file"));
  ASSERT_TRUE(local);
  EXPECT_FALSE(local->type.empty());
  EXPECT_FALSE(local->mountPoint.empty());
  EXPECT_EQ(local->holdsUnseen, "");
  const auto proc = HostFileSystemOf("/proc/self/status");
  ASSERT_TRUE(proc);
  EXPECT_EQ(proc->type, "proc");
  EXPECT_EQ(proc->mountPoint, "/proc");
  EXPECT_FALSE(HostFileSystemOf(tree.Path("missing")));
}

TEST(HostFactsTest, ShareByteHolderNamesTheLockAndWhoseItIs) {
  testing::TempTree tree;
  tree.Write("file", "x");
  const std::string path = tree.Path("file");
  ShareByteAnswer answer = HostShareByteHolder(path);
  EXPECT_TRUE(answer.looked);
  EXPECT_FALSE(answer.holder);
  {
    const testing::LockHolder holder(path, testing::LockKind::DenyWrite,
                                     testing::LockStyle::Classic);
    answer = HostShareByteHolder(path);
    ASSERT_TRUE(answer.holder);
    EXPECT_FALSE(answer.holder->deniesReading);
    EXPECT_EQ(answer.holder->processId, holder.Pid());
  }
  {
    const testing::LockHolder holder(path, testing::LockKind::DenyRead);
    answer = HostShareByteHolder(path);
    ASSERT_TRUE(answer.holder);
    EXPECT_TRUE(answer.holder->deniesReading);
    EXPECT_FALSE(answer.holder->processId);
  }
  EXPECT_FALSE(HostShareByteHolder(tree.Path("missing")).looked);
}

// In a marks root of the test's own: the census counts every held mark, whatever file it
// names, and a file's own held marks are named by their suffixes; stale ones count nowhere.
// The root holds the older shared place too, which is looked in once, as no user's place.
TEST(HostFactsTest, HeldMarksAreCountedAndNamedPerFile) {
  testing::TempTree tree;
  const std::string status = tree.Write("USERNET.XXX", "status");
  const std::string other = tree.Write("OTHER.DAT", "other");
  const testing::MarkPlace place(testing::MarkPlace::Kind::PerUser);
  const testing::MarkPlace older(testing::MarkPlace::Kind::Older, place.Root());
  MarksSurvey survey = HostMarksSurvey();
  EXPECT_TRUE(survey.kept);
  EXPECT_EQ(survey.places, (std::vector<std::string>{place.Root() + "/dosemu2_sh", place.Dir()}));
  EXPECT_TRUE(survey.held.empty());

  testing::MarkHolder holder(place, status, {".denyR", ".W"});
  testing::MarkHolder stale(place, other, {".denyW"});
  stale.Abandon();
  survey = HostMarksSurvey();
  EXPECT_EQ(survey.held.size(), 2u);
  EXPECT_EQ(HostHeldMarksOf(status), (std::vector<std::string>{".denyR", ".W"}));
  EXPECT_TRUE(HostHeldMarksOf(other).empty());
}

}  // namespace
}  // namespace vigilor
