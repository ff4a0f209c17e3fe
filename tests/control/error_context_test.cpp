// What an operation tells the error handler before it opens a package file: its location
// code and, through the file code, the file's name, seen where the operator and the log see
// them after a real fault. In-process on the fake clock; the faults are a mark held by a
// second process and a process without a file handle to spare.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "config/node_config_file.h"
#include "control/main_sequence.h"
#include "errors/error_handler.h"
#include "support/bbs_fixture.h"
#include "support/error_log_lines.h"
#include "support/fake_program.h"
#include "support/lock_holder.h"
#include "support/sanitizers.h"
#include "support/screen_text.h"

namespace vigilor::testing {
namespace {

// The node record's directory, so that the log lands in the fixture's tree from the start.
void SetNodeDir(ProgramState& state, const std::string& dir) {
  std::string record(4, ' ');
  record += dir;
  record.resize(NodeConfigRecordLength, ' ');
  state.nodeConfig.Assign(record);
}

// The configuration check's open of Tolvane.cfg, met by a deny-read mark that a second
// process holds until the second retry.
TEST(ErrorContextTest, ConfigurationCheckNamesItsLocationAndItsFile) {
  BbsFixture bbs;
  FakeProgram program(bbs.Environment());
  SetNodeDir(program.state, bbs.NodeDir(1));
  InstallErrorHandler(program.state, ErrorUnit::StartUp);
  LockHolder holder(bbs.Package().Path("Tolvane.cfg"), LockKind::DenyRead);
  std::string window;
  program.host.ScheduleAction(program.host.Now() + 1, [&] {
    for (int screenRow = 14; screenRow <= 20; ++screenRow) {
      window += RowText(program.Screen(), screenRow) + "\n";
    }
  });
  program.host.ScheduleAction(program.host.Now() + 7, [&] { holder.Release(); });
  EXPECT_EQ(program.EndOf([&] { CheckNodeConfiguration(program.state); }), std::nullopt);

  EXPECT_NE(window.find("  Error Code 0:1 "), std::string::npos) << window;
  const std::string shown = "  " + AsShown(AsDirectory(bbs.Package().Dir()) + "Tolvane.cfg");
  EXPECT_EQ(WithDatesMasked(LogLines(bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR"))),
            Concat({{std::string(63, '*'), "DATE"},
                    {"  Tried 0 Times.  Aborting."},
                    {std::string(63, '*'), "DATE"},
                    {"  Permission denied opening file :", shown, shown, "",
                     "  Tried 1 Times.  Aborting."}}));
}

// The main sequence's own code, 66, is seen when the file-sharing test after the opening of
// the text file finds no file handle left: the process may open one file more, no second.
TEST(ErrorContextTest, MainSequenceNamesItsLocation) {
  if (BuiltWithSanitizers) GTEST_SKIP() << NoFreeDescriptorsUnderSanitizers;
  BbsFixture bbs;
  FakeProgram program(bbs.Environment(), {"/WaitDown:1:0"});
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  struct rlimit one = saved;
  one.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &one), 0);
  const RunOutcome outcome = RunProgram(program.state);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_EQ(outcome.exitCode, ErrorNumbers::TooManyFiles);
  EXPECT_EQ(CellsText(program.Screen(), 12, 12, 30), "Too many files open");
  EXPECT_EQ(CellsText(program.Screen(), 15, 12, 27), "Error Code 0:66 ");
  EXPECT_EQ(program.state.errors.FileCode, FileCodes::PackageText);
}

}  // namespace
}  // namespace vigilor::testing
