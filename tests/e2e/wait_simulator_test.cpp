// The node simulator: the file it creates, the bytes it sets in place, and its refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

RunResult Simulate(const std::string& file, std::vector<std::string> steps) {
  RunOptions options;
  options.program = NodeSimulator;
  options.arguments = {file};
  options.arguments.insert(options.arguments.end(), steps.begin(), steps.end());
  return RunBinary(options);
}

TEST(NodeSimulatorTest, CreatesTheLayoutAndSetsBitsAndLettersInPlace) {
  PackageFixture tree;
  const std::string file = tree.Path("usernet.xxx");
  // 20 nodes of 64 bytes: three bitmap bytes each, node 9 at bit 0 of position 11.
  ASSERT_EQ(
      Simulate(file, {"create", "20", "64", "up", "9", "N", "up", "20", "down", "9"}).exitCode, 0);
  NodeStatusFile expected(tree.Path("expected.xxx"), 20, 64);
  expected.SetNode(9, true, 'N');
  expected.SetNode(20, true, ' ');
  expected.SetNode(9, false, '\0');  // "down" clears the letter too
  EXPECT_EQ(tree.ReadFile("usernet.xxx"), tree.ReadFile("expected.xxx"));
}

// A replacement is a new file (another inode) renamed over FILE, holding the steps made before
// the rename; the old file keeps its bytes. Truncate cuts in place; remove takes the name away.
TEST(NodeSimulatorTest, ReplacesTruncatesAndRemovesTheFile) {
  PackageFixture tree;
  const std::string file = tree.Path("usernet.xxx");
  ASSERT_EQ(Simulate(file, {"create", "10"}).exitCode, 0);
  const std::string old = tree.ReadFile("usernet.xxx");
  const int oldOpen = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(oldOpen, 0);
  ASSERT_EQ(Simulate(file, {"replace", "20", "64", "up", "1", "D"}).exitCode, 0);
  NodeStatusFile expected(tree.Path("expected.xxx"), 20, 64);
  expected.SetNode(1, true, 'D');
  EXPECT_EQ(tree.ReadFile("usernet.xxx"), tree.ReadFile("expected.xxx"));
  EXPECT_FALSE(tree.Exists("usernet.xxx.new"));
  std::string kept(old.size(), '\0');
  EXPECT_EQ(pread(oldOpen, kept.data(), kept.size(), 0), static_cast<ssize_t>(old.size()));
  EXPECT_EQ(kept, old);
  close(oldOpen);

  ASSERT_EQ(Simulate(file, {"truncate", "3"}).exitCode, 0);
  EXPECT_EQ(tree.ReadFile("usernet.xxx"), tree.ReadFile("expected.xxx").substr(0, 3));
  ASSERT_EQ(Simulate(file, {"remove"}).exitCode, 0);
  EXPECT_FALSE(tree.Exists("usernet.xxx"));
  EXPECT_EQ(Simulate(file, {"truncate", "-1"}).exitCode, 2);
}

TEST(NodeSimulatorTest, RefusesBadStepsBeforeChangingAnything) {
  PackageFixture tree;
  const std::string file = tree.Path("usernet.xxx");
  ASSERT_EQ(Simulate(file, {"create", "4"}).exitCode, 0);
  const std::string before = tree.ReadFile("usernet.xxx");
  struct Case {
    std::vector<std::string> steps;
    int exitCode;
  };
  const Case cases[] = {
      {{"up", "1", "after", "soon"}, 2},
      {{"up"}, 2},
      {{"sideways", "1"}, 2},
      {{"create", "0"}, 2},
      {{"up", "5"}, 1},
  };
  for (const auto& c : cases) {
    const RunResult result = Simulate(file, c.steps);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.steps[0];
    EXPECT_NE(result.err.find("node_simulator: "), std::string::npos);
    EXPECT_EQ(tree.ReadFile("usernet.xxx"), before) << c.steps[0];
  }
  EXPECT_EQ(Simulate("--help", {}).exitCode, 0);
}

}  // namespace
}  // namespace vigilor::testing
