// FileExists against the sharing convention of the POSIX host: a lock held by another opener.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_tree.h"
#include "util/text_helpers.h"

namespace vigilor {
namespace {

TEST(FileExists, AFileWhoseHolderDeniesReadingCountsAsMissing) {
  const testing::TempTree tree;
  tree.Write("held.txt", "x");
  const Environment environment({});
  const int holder = open(tree.Path("held.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // The deny-read mark of the sharing convention: a write lock on the byte at 4 GiB.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0x100000000LL;
  lock.l_len = 1;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
  EXPECT_FALSE(FileExists(tree.Path("held.txt"), environment));
  close(holder);
  EXPECT_TRUE(FileExists(tree.Path("held.txt"), environment));
}

}  // namespace
}  // namespace vigilor
