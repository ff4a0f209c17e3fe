// FileExists against the sharing convention of the POSIX host: the deny-read mark held by a
// second process.
#include <gtest/gtest.h>

#include "support/lock_holder.h"
#include "support/temp_tree.h"
#include "util/text_helpers.h"

namespace vigilor {
namespace {

TEST(FileExists, AFileWhoseHolderDeniesReadingCountsAsMissing) {
  const testing::TempTree tree;
  const std::string name = tree.Write("held.txt", "x");
  const Environment environment({});
  testing::LockHolder holder(name, testing::LockKind::DenyRead);
  EXPECT_FALSE(FileExists(name, environment));
  holder.Release();
  EXPECT_TRUE(FileExists(name, environment));
}

}  // namespace
}  // namespace vigilor
