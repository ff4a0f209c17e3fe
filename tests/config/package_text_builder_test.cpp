// The package text builder, run as the tool a sysop runs.
#include <gtest/gtest.h>

#include <string>

#include "support/package_fixture.h"
#include "support/run_binary.h"

namespace vigilor {
namespace {

using testing::PackageFixture;

class PackageTextBuilder : public ::testing::Test {
 protected:
  // Runs the built tool as a separate process. The work directory lasts for a whole test, so an
  // out.dat from one successful build would still be there for the next.
  testing::RunResult Build(const std::string& source) {
    work.WriteFile("source.txt", source);
    testing::RunOptions options;
    options.program = std::string(VIGILOR_TOOLS_DIR) + "/build_package_text";
    options.arguments = {work.Path("source.txt"), work.Path("out.dat")};
    return testing::RunBinary(options);
  }
  PackageFixture work;
};

TEST_F(PackageTextBuilder, WritesSlotsAtTheirPositions) {
  const testing::RunResult result = Build("# comment\n\n002  two\r\n1 one\n3\n");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Slot n starts at offset 70n - 1: slot 1 at 69, slot 2 at 139, with blanks before and between.
  // Only one blank after the number is a separator, so the second one before "two" belongs to the
  // text.
  std::string expected(69 + 3 * 70, ' ');
  expected.replace(69, 3, "one");
  expected.replace(139, 4, " two");
  EXPECT_EQ(work.ReadFile("out.dat"), expected);
}

TEST_F(PackageTextBuilder, RejectsMalformedLinesWithTheirLineNumber) {
  // In turn: no number, a number too large, slot zero, no blank after the number, and a slot given
  // twice.
  const char* sources[] = {"x text\n", "12345 text\n", "0 text\n", "1text\n", "1 a\n1 b\n"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const testing::RunResult result = Build(source);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("source.txt:"), std::string::npos) << result.err;
    EXPECT_FALSE(work.Exists("out.dat"));
  }
  // A slot holds 70 characters, so 71 is the shortest text that is too long.
  const testing::RunResult tooLong = Build("7 " + std::string(71, 'x') + "\n");
  EXPECT_EQ(tooLong.exitCode, 1);
}

}  // namespace
}  // namespace vigilor
