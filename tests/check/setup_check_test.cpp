// The set-up check's report lines that no verdict shows: how a status letter and a drive are
// written, the file system's mount point, a drive that cannot be looked at, and how long the
// node's record has stood.
#include "check/setup_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/fake_program.h"
#include "support/private_mounts.h"

namespace vigilor {
namespace {

using testing::BbsConfigText;
using testing::BbsFixture;

std::vector<std::string> ReportOf(const std::vector<std::string>& environment, int node) {
  const testing::FakeProgram program(environment);
  return CheckSetUp(program.services.environment, static_cast<std::int16_t>(node)).lines;
}

std::string ReportText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SetupCheckReportTest, ABlankStatusLetterIsItsByteAlone) {
  BbsFixture bbs;
  bbs.Status().SetNode(3, true, ' ');
  const std::vector<std::string> lines = ReportOf(bbs.Environment(), 3);
  const std::string status = bbs.Package().Dir() + "/pcb/usernet.xxx";
  EXPECT_TRUE(HasLine(lines, "node-status file: " + status +
                                 ": node 3: bitmap byte 0x04 at 9, bit 2: active; status letter "
                                 "0x20 at 267: \"Node is up, No Caller\": up"))
      << ReportText(lines);
}

// The drive as DOS names it, whatever case NodeDir gives it.
TEST(SetupCheckReportTest, ALowerCaseUnmappedDriveIsNamedInUpperCase) {
  BbsFixture bbs;
  bbs.Package().WriteNodeConfig({"C:\\PCB\\NODE1", "d:\\pcb\\node2"});
  std::vector<std::string> environment = bbs.Environment();
  environment.push_back("TOLVANE_DRIVES=C=" + bbs.Package().Dir());
  const std::vector<std::string> lines = ReportOf(environment, 2);
  EXPECT_TRUE(HasLine(lines,
                      "node 2: NodeDir \"d:\\pcb\\node2\" = (no host path: drive D: is not in "
                      "TOLVANE_DRIVES)"))
      << ReportText(lines);
}

// A name too long to look at says so, with the host's words, and is not "missing".
TEST(SetupCheckReportTest, ADriveThatCannotBeLookedAtIsNotMissing) {
  BbsFixture bbs;
  std::string directory = bbs.Package().Dir();
  for (int component = 0; component < 17; ++component) directory += "/" + std::string(250, 'x');
  std::vector<std::string> environment = bbs.Environment();
  environment.push_back("TOLVANE_DRIVES=C=" + directory);
  const std::vector<std::string> lines = ReportOf(environment, 3);
  EXPECT_TRUE(HasLine(lines, "TOLVANE_DRIVES: C: = " + directory + ": cannot be looked at: stat " +
                                 directory + ": File name too long (ENAMETOOLONG)"))
      << ReportText(lines);
}

TEST(SetupCheckReportTest, SaysHowLongTheStatusFileHasStoodUnwritten) {
  BbsFixture bbs;
  bbs.Status().SetNode(3, true, 'O');
  const std::string status = bbs.Package().Dir() + "/pcb/usernet.xxx";
  std::filesystem::last_write_time(
      status, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  const std::vector<std::string> lines = ReportOf(bbs.Environment(), 3);
  const std::string start = "node-status file: " + status + ": last written ";
  const std::string end = " seconds ago; node 3's bytes did not change while the check looked";
  const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& text) {
    return text.starts_with(start) && text.ends_with(end);
  });
  ASSERT_NE(line, lines.end()) << ReportText(lines);
  const int seconds = std::stoi(line->substr(start.size()));
  EXPECT_GE(seconds, 7200);
  EXPECT_LE(seconds, 7260);
  EXPECT_TRUE(lines.back().starts_with("verdict: exit 0: ")) << lines.back();
}

// In a mount namespace of its own, a tmpfs on the BBS's directory: its mount point is named.
TEST(SetupCheckReportLinuxTest, TheFileSystemLineNamesTheMountPoint) {
  BbsFixture bbs;
  testing::PrivateMounts mounts;
  const std::string pcb = bbs.Package().Path("pcb");
  if (!mounts.MountTmpfs(pcb)) GTEST_SKIP() << mounts.WhyNot();
  const testing::NodeStatusFile status(pcb + "/usernet.xxx", 10, 128);
  bbs.Package().WriteFile("pcb/node3/pcboard.dat", BbsConfigText(status.Path()));
  const std::vector<std::string> lines = ReportOf(bbs.Environment(), 3);
  EXPECT_TRUE(HasLine(lines, "file system: node-status file " + status.Path() +
                                 ": tmpfs (local), mounted on " + pcb))
      << ReportText(lines);
}

}  // namespace
}  // namespace vigilor
