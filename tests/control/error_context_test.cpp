// What an operation tells the error handler before it opens a file: its location code and,
// through the file code, the file's name, seen where the operator and the log see them after a
// real fault. In-process on the fake clock; the faults are a lock or a dosemu2 mark held by a
// second process and a process without a file handle to spare.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/node_config_file.h"
#include "control/main_sequence.h"
#include "errors/error_handler.h"
#include "errors/opened_files.h"
#include "support/bbs_fixture.h"
#include "support/error_log_lines.h"
#include "support/fake_program.h"
#include "support/lock_holder.h"
#include "support/mark_holder.h"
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

// The log of a conflict over the file shown so, cleared on the second retry in a fresh unit.
std::vector<std::string> ClearedOnSecondRetry(const std::string& shown) {
  return Concat(
      {{std::string(63, '*'), "DATE"},
       {"  Tried 0 Times.  Aborting."},
       {std::string(63, '*'), "DATE"},
       {"  Permission denied opening file :", shown, shown, "", "  Tried 1 Times.  Aborting."}});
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
            ClearedOnSecondRetry(shown));
}

// Each file of the table failed for real in a whole run of /WaitUp:1:1000: a second process
// holds the file against the open until the second retry, and the conflict window and the log
// name the file that failed, under its own file code, with the code of where the run was.
TEST(ErrorContextTest, EveryOpenedFileIsNamedWhereItFails) {
  struct Case {
    const char* file;  // in the package's tree
    const OpenedFile& entry;
    int channel;
    std::int16_t fileCode;
    std::int16_t location;
    // Holds the file against its open from a second process; the run is then this far on.
    std::function<std::shared_ptr<void>(BbsFixture&)> hold;
    double heldAt;
  };
  const auto lock = [](const char* name, LockKind kind) {
    return [name, kind](BbsFixture& bbs) -> std::shared_ptr<void> {
      return std::make_shared<LockHolder>(bbs.Package().Path(name), kind);
    };
  };
  // A DOS program under dosemu2 with the file open in the given parts. The look for the file
  // passes (a deny-read hold would make it missing, not busy); the open with its own DOS
  // access does not.
  const auto marked = [](std::string name, std::vector<std::string> parts) {
    return [name, parts](BbsFixture& bbs) -> std::shared_ptr<void> {
      struct Marked {
        MarkPlace place{MarkPlace::Kind::PerUser};
        std::optional<MarkHolder> holder;
      };
      auto marks = std::make_shared<Marked>();
      marks->holder.emplace(marks->place, bbs.Package().Path(name), parts);
      return marks;
    };
  };
  // Open to read and write, deny none: only a compatibility-mode open (PCBOARD.DAT) is refused.
  const std::vector<std::string> sharedReadWrite{"", ".noncompat", ".R", ".W"};
  // The BBS renames a new status file over the open one while the wait runs, and holds it
  // against reading: the wait opens it afresh, with no look before.
  const auto replaced = [](BbsFixture& bbs) -> std::shared_ptr<void> {
    bbs.Status().ReplaceWith(NodeStatusFile(bbs.Package().Dir() + "/pcb/usernet.new", 10, 128));
    return std::make_shared<LockHolder>(bbs.Status().Path(), LockKind::DenyRead);
  };
  // A hold against writing meets only the opens whose DOS access writes, not those that read
  // the same file before them.
  const Case cases[] = {
      {"Tolvane.dat", OpenedFiles::PackageText, 10, 1, 66,
       marked("Tolvane.dat", MarkParts::ReadDenyWrite), 0},
      {"Tolvane.cfg", OpenedFiles::NodeConfigCheck, 8, 4, 1,
       lock("Tolvane.cfg", LockKind::DenyRead), 0},
      {"Tolvane.opt", OpenedFiles::OptionsCheck, 2, 5, 1,
       marked("Tolvane.opt", MarkParts::ReadDenyWrite), 0},
      {"Tolvane.cfg", OpenedFiles::NodeConfigWait, 7, 4, 9,
       marked("Tolvane.cfg", MarkParts::ReadDenyWrite), 0},
      {"pcb/node1/pcboard.dat", OpenedFiles::BbsConfig, 3, 6, 9,
       marked("pcb/node1/pcboard.dat", sharedReadWrite), 0},
      {"pcb/usernet.XXX", OpenedFiles::NodeStatus, 4, 7, 9, replaced, 2},
      // Read and write for DOS, though only read: a node's deny write keeps the wait out.
      {"pcb/usernet.XXX", OpenedFiles::NodeStatus, 4, 7, 9,
       marked("pcb/usernet.xxx", MarkParts::ReadDenyWrite), 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.file) + " on channel " + std::to_string(row.channel));
    EXPECT_EQ(row.entry.channel, row.channel);
    EXPECT_EQ(row.entry.fileCode, row.fileCode);
    if (row.entry.location != LocationCodes::Caller) {
      EXPECT_EQ(row.entry.location, row.location);
    }

    BbsFixture bbs;
    const std::string shown = "  " + AsShown(AsDirectory(bbs.Package().Dir()) + row.file);
    FakeProgram program(bbs.Environment(), {"/WaitUp:1:1000"});
    SetNodeDir(program.state, bbs.NodeDir(1));
    const double start = program.host.Now();
    std::shared_ptr<void> holder;
    if (row.heldAt == 0) {
      holder = row.hold(bbs);  // before the first wait
    } else {
      program.host.ScheduleAction(start + row.heldAt, [&] { holder = row.hold(bbs); });
    }
    std::string window;
    std::int16_t fileCode = 0;
    program.host.ScheduleAction(start + row.heldAt + 2, [&] {
      for (int screenRow = 13; screenRow <= 20; ++screenRow) {
        window += RowText(program.Screen(), screenRow) + "\n";
      }
      fileCode = program.state.errors.FileCode;
    });
    program.host.ScheduleAction(start + row.heldAt + 7, [&] { holder.reset(); });
    program.host.ScheduleInput(start + row.heldAt + 20, "x");

    const RunOutcome outcome = RunProgram(program.state);
    EXPECT_EQ(outcome.exitCode, 15);
    EXPECT_EQ(outcome.diagnostic, "");
    EXPECT_EQ(fileCode, row.fileCode);
    EXPECT_NE(window.find("Permission denied opening file :"), std::string::npos) << window;
    EXPECT_NE(window.find(shown + " "), std::string::npos) << shown << "\n" << window;
    EXPECT_NE(window.find("  Error Code 0:" + std::to_string(row.location) + " "),
              std::string::npos)
        << window;
    EXPECT_EQ(WithDatesMasked(LogLines(bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR"))),
              ClearedOnSecondRetry(shown));
  }
}

// A run that gives up after its 40 retries says on standard error who held the file at the
// last one: a second process holds it all along, with a classic lock on the share byte, an
// open file description lock there, or dosemu2's marks (its LCK.. file names it).
TEST(ErrorContextTest, TheLastRetryNamesWhoHeldTheFile) {
  struct Case {
    const char* file;
    std::function<std::shared_ptr<void>(const std::string&, pid_t&)> hold;
    std::string heldBy;  // with PID for the holder's pid
  };
  const auto lock = [](LockStyle style) {
    return [style](const std::string& path, pid_t& pid) -> std::shared_ptr<void> {
      auto holder = std::make_shared<LockHolder>(path, LockKind::DenyRead, style, "dosemu2.bin");
      pid = holder->Pid();
      return holder;
    };
  };
  const auto marked = [](const std::string& path, pid_t& pid) -> std::shared_ptr<void> {
    struct Marked {
      MarkPlace place{MarkPlace::Kind::PerUser};
      std::optional<MarkHolder> holder;
    };
    auto marks = std::make_shared<Marked>();
    marks->holder.emplace(marks->place, path, MarkParts::ReadDenyWrite, LOCK_SH, "dosemu2.bin");
    pid = marks->holder->Pid();
    return marks;
  };
  const Case cases[] = {
      {"Tolvane.cfg", lock(LockStyle::Classic),
       "process PID (dosemu2.bin) with a classic write lock on the share byte"},
      {"Tolvane.cfg", lock(LockStyle::OpenFileDescription),
       "an open file description write lock on the share byte (no process named)"},
      {"Tolvane.opt", marked,
       "process PID (dosemu2.bin) with dosemu2's marks .noncompat, .denyW and .R"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.heldBy);
    BbsFixture bbs;
    FakeProgram program(bbs.Environment(), {"/WaitUp:1:1000"});
    SetNodeDir(program.state, bbs.NodeDir(1));
    pid_t pid = 0;
    const std::shared_ptr<void> holder = row.hold(bbs.Package().Path(row.file), pid);
    std::string heldBy = row.heldBy;
    if (const std::size_t at = heldBy.find("PID"); at != std::string::npos) {
      heldBy.replace(at, 3, std::to_string(pid));
    }

    const RunOutcome outcome = RunProgram(program.state);
    EXPECT_EQ(outcome.exitCode, 70);
    EXPECT_EQ(RowText(program.Screen(), 23),
              std::string(27, ' ') + "Tried 40 Times.  Aborting." + std::string(27, ' '));
    EXPECT_EQ(outcome.diagnostic,
              "vigilor: " + AsShown(AsDirectory(bbs.Package().Dir()) + row.file) + " is held by " +
                  heldBy + ": run-time error 70");
  }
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
