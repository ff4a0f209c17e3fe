// The built program's sharing test, in plain mode: a file system without lock support (the
// tests' preload library makes every lock call fail) ends the start with the sharing message
// unless TOLVANE carries "NS"; a test that fails for another reason is its run-time error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/no_locks.h"
#include "support/package_fixture.h"
#include "support/run_binary.h"
#include "support/sanitizers.h"

namespace vigilor::testing {
namespace {

const std::string kSharingMessage =
    "DOS Share / Novell not detected.  See Tolvane.doc for information.";

class SharingTest : public ::testing::Test {
 protected:
  SharingTest() {
    package.WriteOptions();
    package.WriteShippedText();
  }
  RunResult Run(const std::string& tolvane, std::vector<std::string> environment) {
    environment.push_back("TOLVANE=" + tolvane);
    return RunBinary(VigilorRun({"/WaitDown:1:10"}, std::move(environment), package.Dir()));
  }

  PackageFixture package;
};

TEST_F(SharingTest, NoLockSupportEndsWithTheMessageUnlessWaived) {
  const RunResult refused = Run(package.Dir(), NoLocksEnvironment());
  EXPECT_EQ(refused.exitCode, 5) << refused.out << refused.err;
  EXPECT_EQ(refused.out, kSharingMessage + "\n");
  // It ends before the configuration check, which would have created Tolvane.cfg.
  EXPECT_FALSE(package.Exists("Tolvane.cfg"));

  const RunResult waived = Run(package.Dir() + ";NS", NoLocksEnvironment());
  EXPECT_EQ(waived.exitCode, 10) << waived.out << waived.err;
  EXPECT_EQ(waived.out.find("DOS Share"), std::string::npos);
  EXPECT_NE(waived.out.find("Tolvane has Not been configured!  Exiting..."), std::string::npos);
  EXPECT_TRUE(package.Exists("Tolvane.cfg"));
}

// The run below waits out its error box in real time.
class SharingRealTimeTest : public SharingTest {};

// Five descriptors: the standard three, the options file and the text file. The test's first
// open fails with EMFILE, which is error 67, not a missing feature.
TEST_F(SharingRealTimeTest, TooFewFreeDescriptorsIsTooManyFilesNotNoSharing) {
  if (BuiltWithSanitizers) GTEST_SKIP() << NoFreeDescriptorsUnderSanitizers;
  RunOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "ulimit -n 5 && exec \"$0\" /WaitDown:1:10", VIGILOR_BINARY};
  // The package directory is the current drive, so the log (before any node record is read,
  // in that drive's root) stays in the tree, when a descriptor is left to open it at all.
  options.environment = {"TOLVANE=" + package.Dir(), "TOLVANE_DRIVES=C=" + package.Dir()};
  options.workingDirectory = package.Dir();
  const RunResult result = RunBinary(options);
  EXPECT_EQ(result.exitCode, 67) << result.out << result.err;
  EXPECT_EQ(result.out.find("DOS Share"), std::string::npos);
  EXPECT_FALSE(package.Exists("Tolvane.cfg"));
}

}  // namespace
}  // namespace vigilor::testing
