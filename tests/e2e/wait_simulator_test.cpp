// The node simulator: the file it creates, the bytes it sets in place, and its refusals.
#include <gtest/gtest.h>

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
