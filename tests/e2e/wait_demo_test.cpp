// The README's first command, end to end: ./demo on the programs of this build, in plain mode.
// It ends with "Node 1 is down." and exit code 0 and leaves no temporary files behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

TEST(WaitDemoRealTimeTest, DemoEndsWithNodeOneDownAndCleansUp) {
  PackageFixture temporary;  // the demo's TMPDIR, to see what it leaves
  RunOptions options;
  options.program = "/bin/sh";
  options.arguments = {std::string(VIGILOR_SOURCE_DIR) + "/demo"};
  options.environment = {
      "PATH=/usr/bin:/bin", "TMPDIR=" + temporary.Dir(),
      "VIGILOR_BUILD_DIR=" + std::filesystem::path(VIGILOR_TOOLS_DIR).parent_path().string()};
  options.timeoutSeconds = 60;
  const RunResult result = RunBinary(options);

  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(CentredLine("Node 1 is down.") + "\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("vigilor ended with exit code 0"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(temporary.Dir()));
}

}  // namespace
}  // namespace vigilor::testing
