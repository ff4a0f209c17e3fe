#include "host/host_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lock_holder.h"
#include "support/mark_holder.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

TEST(HostFactsLinuxTest, FileSystemOfALocalFileAndOfProc) {
  testing::TempTree tree;
  tree.Write("file", "x");
  const auto local = HostFileSystemOf(tree.Path("file"));
  ASSERT_TRUE(local);
  EXPECT_FALSE(local->type.empty());
  EXPECT_FALSE(local->mountPoint.empty());
  EXPECT_TRUE(local->warnings.empty());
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
  // Looking and finding are separate answers: looked with no holder means the byte is free, while
  // a missing file below gives looked as false.
  EXPECT_TRUE(answer.looked);
  EXPECT_FALSE(answer.holder);
  {
    const testing::LockHolder holder(path, testing::LockKind::DenyWrite,
                                     testing::LockStyle::Classic);
    answer = HostShareByteHolder(path);
    ASSERT_TRUE(answer.holder);
    EXPECT_FALSE(answer.holder->deniesReading);
    // A classic lock comes with its owner's pid. The lock in the next block, taken in the default
    // style, comes without one, so processId must be tested before use.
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
TEST(HostFactsLinuxTest, HeldMarksAreCountedAndNamedPerFile) {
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
