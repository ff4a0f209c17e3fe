// What an operation tells the error handler before it opens a file: its location code and,
// through the file code, the file's name, seen where the operator and the log see them after a
// real fault. In-process on the fake clock; the faults are a lock or a dosemu2 mark held by a
// second process and a process without a file handle to spare.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// How a row's run ends, and so what it shows.
enum class Ending {
  Conflict,      // the conflict window and the log name the file; cleared on the second retry
  LogRefused,    // the same window, but the log cannot be opened: standard error names it
  NotFound,      // the opener's look finds the file missing (held against reading)
  TooManyFiles,  // no file handle left: error 67, never retried
};

using Hold = std::function<std::shared_ptr<void>(BbsFixture&)>;

// Holds the file against its open from a second process: a real lock on the sharing byte.
Hold Locked(const char* name, LockKind kind) {
  return [name, kind](BbsFixture& bbs) -> std::shared_ptr<void> {
    return std::make_shared<LockHolder>(bbs.Package().Path(name), kind);
  };
}

// The parts of one file's open in a DOS program under dosemu2.
struct MarkedOpen {
  std::string name;  // in the package's tree
  std::vector<std::string> parts;
};

// DOS programs under dosemu2 with the files open in the given parts, marked in one place (the
// opens look in one place at a time). The look for a file passes (a deny-read hold would make
// it missing, not busy); the open with its own DOS access does not.
Hold Marked(std::vector<MarkedOpen> opens) {
  return [opens](BbsFixture& bbs) -> std::shared_ptr<void> {
    struct Marks {
      MarkPlace place{MarkPlace::Kind::PerUser};
      std::list<MarkHolder> holders;
    };
    auto marks = std::make_shared<Marks>();
    for (const MarkedOpen& open : opens) {
      marks->holders.emplace_back(marks->place, bbs.Package().Path(open.name), open.parts);
    }
    return marks;
  };
}
Hold Marked(std::string name, std::vector<std::string> parts) {
  return Marked({{std::move(name), std::move(parts)}});
}

// The file held so, and the node's log open in a DOS program that reads and writes it and
// denies reading: a log opened to read and write meets that, one opened to write alone does
// not.
Hold WithLogDenyingRead(MarkedOpen held) {
  const Hold marked = Marked({held, {"pcb/node1/TOLVANE.ERR", MarkParts::ReadWriteDenyRead}});
  return [marked](BbsFixture& bbs) -> std::shared_ptr<void> {
    bbs.Package().WriteFile("pcb/node1/TOLVANE.ERR", "");
    return marked(bbs);
  };
}

// The process may open one file more, no second: the sharing test needs two. Restored when
// released.
std::shared_ptr<void> OneFreeDescriptor(BbsFixture& /*bbs*/) {
  struct Limit {
    struct rlimit saved {};
    Limit() {
      EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
      const int lowestFree = dup(0);
      EXPECT_GE(lowestFree, 0);
      close(lowestFree);
      struct rlimit one = saved;
      one.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
      EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &one), 0);
    }
    ~Limit() { setrlimit(RLIMIT_NOFILE, &saved); }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;
  };
  return std::make_shared<Limit>();
}

struct Case {
  OpenedFileId entry;
  const char* file;  // in the package's tree
  int channel;
  std::int16_t fileCode;
  std::int16_t location;  // in force where the file fails
  Hold hold;
  double heldAt;  // how far on the run is when the hold begins
  Ending ending;
  // The code of the file in conflict where that is not the entry's own (the log's rows).
  std::optional<std::int16_t> conflictCode{};
};

// What a run of /WaitUp:1:1000 with a row's hold shows.
struct Seen {
  ProgramEnd outcome;
  std::string window;               // rows 13 to 20 while the conflict lasts
  std::int16_t fileCode = 0;        // then, or at the end of a run without a conflict
  std::vector<std::string> screen;  // at the end
  std::string log;
};

Seen RunWithHold(const Case& row, BbsFixture& bbs) {
  FakeProgram program(bbs.Environment(), {"/WaitUp:1:1000"});
  SetNodeDir(program.state, bbs.NodeDir(1));
  const double start = program.host.Now();
  std::shared_ptr<void> holder;
  if (row.heldAt == 0) {
    holder = row.hold(bbs);  // before the first wait
  } else {
    program.host.ScheduleAction(start + row.heldAt, [&] { holder = row.hold(bbs); });
  }
  Seen seen;
  program.host.ScheduleAction(start + row.heldAt + 2, [&] {
    for (int screenRow = 13; screenRow <= 20; ++screenRow) {
      seen.window += RowText(program.Screen(), screenRow) + "\n";
    }
    seen.fileCode = program.state.errors.FileCode;
  });
  program.host.ScheduleAction(start + row.heldAt + 7, [&] { holder.reset(); });
  program.host.ScheduleInput(start + row.heldAt + 20, "x");
  seen.outcome = RunProgram(program.state);
  holder.reset();
  for (int screenRow = 1; screenRow <= 25; ++screenRow) {
    seen.screen.push_back(RowText(program.Screen(), screenRow));
  }
  if (row.ending == Ending::NotFound || row.ending == Ending::TooManyFiles) {
    seen.fileCode = program.state.errors.FileCode;
  }
  if (bbs.Package().Exists("pcb/node1/TOLVANE.ERR")) {
    seen.log = bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR");
  }
  return seen;
}

// The conflict window names the file, its code and where the run was.
void ExpectConflictShown(const Seen& seen, const Case& row, const std::string& shown) {
  EXPECT_EQ(seen.outcome.exitCode, 15);
  EXPECT_EQ(seen.fileCode, row.conflictCode.value_or(row.fileCode));
  EXPECT_NE(seen.window.find("Permission denied opening file :"), std::string::npos) << seen.window;
  EXPECT_NE(seen.window.find(shown + " "), std::string::npos) << shown << "\n" << seen.window;
  EXPECT_NE(seen.window.find("  Error Code 0:" + std::to_string(row.location) + " "),
            std::string::npos)
      << seen.window;
}

void ExpectEnding(const Seen& seen, const Case& row, const BbsFixture& bbs) {
  const std::string packageDir = AsDirectory(bbs.Package().Dir());
  const std::string shown = "  " + AsShown(packageDir + row.file);
  switch (row.ending) {
    case Ending::Conflict:
      ExpectConflictShown(seen, row, shown);
      EXPECT_EQ(seen.outcome.diagnostic, "");
      EXPECT_EQ(WithDatesMasked(LogLines(seen.log)), ClearedOnSecondRetry(shown));
      break;
    case Ending::LogRefused:
      ExpectConflictShown(seen, row, shown);
      {
        // The log's holder by its marks; its pid and name are the second process's own.
        const std::string& line = seen.outcome.diagnostic;
        const std::string start =
            "vigilor: TOLVANE.ERR: " + bbs.Package().Path("pcb/node1/TOLVANE.ERR") +
            " is held by process ";
        const std::string end = " with dosemu2's marks .noncompat, .denyR, .R and .W: not written";
        EXPECT_TRUE(line.starts_with(start) && line.ends_with(end) &&
                    line.find('\n') == std::string::npos)
            << line;
      }
      EXPECT_EQ(seen.log, "");
      break;
    case Ending::NotFound:
      EXPECT_EQ(seen.outcome.exitCode, 5);
      EXPECT_EQ(seen.fileCode, row.fileCode);
      {
        const std::string report = "  " + packageDir + row.file + " not found! ";
        EXPECT_EQ(seen.screen[1].substr(0, report.size()), report);
      }
      break;
    case Ending::TooManyFiles:
      EXPECT_EQ(seen.outcome.exitCode, ErrorNumbers::TooManyFiles);
      EXPECT_EQ(seen.fileCode, row.fileCode);
      EXPECT_EQ(seen.screen[11].substr(11, 19), "Too many files open");
      EXPECT_EQ(seen.screen[14].substr(11, 16),
                "Error Code 0:" + std::to_string(row.location) + " ");
      break;
  }
}

// Each file of the table failed for real in a whole run of /WaitUp:1:1000: a second process
// holds the file against the open until the second retry, and the conflict window and the log
// name the file that failed, under its own file code, with the code of where the run was. A
// file that is always looked for just before its open can only be found missing; the sharing
// test fails for want of a file handle; the log shows its mode by the hold that it meets.
TEST(ErrorContextLinuxTest, EveryOpenedFileIsNamedWhereItFails) {
  // Open to read and write, deny none: only a compatibility-mode open (PCBOARD.DAT) is refused.
  const std::vector<std::string> sharedReadWrite{"", ".noncompat", ".R", ".W"};
  // The BBS renames a new status file over the open one while the wait runs, and holds it
  // against reading: the wait opens it afresh, with no look before.
  const Hold replaced = [](BbsFixture& bbs) -> std::shared_ptr<void> {
    bbs.Status().ReplaceWith(NodeStatusFile(bbs.Package().Dir() + "/pcb/usernet.new", 10, 128));
    return std::make_shared<LockHolder>(bbs.Status().Path(), LockKind::DenyRead);
  };
  // A hold against writing meets only the opens whose DOS access writes, not those that read
  // the same file before them. One row per entry of the table, in its order.
  const MarkedOpen textRead{"Tolvane.dat", MarkParts::ReadDenyWrite};
  const MarkedOpen configRead{"Tolvane.cfg", MarkParts::ReadDenyWrite};
  using enum OpenedFileId;
  const auto cases = std::to_array<Case>({
      {Options, "Tolvane.opt", 2, 5, 66, Locked("Tolvane.opt", LockKind::DenyRead), 0,
       Ending::NotFound},
      {OptionsCheck, "Tolvane.opt", 2, 5, 1, Marked("Tolvane.opt", MarkParts::ReadDenyWrite), 0,
       Ending::Conflict},
      {PackageText, "Tolvane.dat", 10, 1, 66, Marked({textRead}), 0, Ending::Conflict},
      {NodeConfigCheck, "Tolvane.cfg", 8, 4, 1, Locked("Tolvane.cfg", LockKind::DenyRead), 0,
       Ending::Conflict},
      {NodeConfigWait, "Tolvane.cfg", 7, 4, 9, Marked({configRead}), 0, Ending::Conflict},
      {BbsConfig, "pcb/node1/pcboard.dat", 3, 6, 9,
       Marked("pcb/node1/pcboard.dat", sharedReadWrite), 0, Ending::Conflict},
      {NodeStatus, "pcb/usernet.XXX", 4, 7, 9, replaced, 2, Ending::Conflict},
      {SharingTest, "Tolvane.dat", 0, 1, 66, OneFreeDescriptor, 0, Ending::TooManyFiles},
      // The log of the conflict over the file named, in the unit of that file's open.
      {ErrorLog, "Tolvane.cfg", 5, 0, 9, WithLogDenyingRead(configRead), 0, Ending::Conflict, 4},
      {StartUpErrorLog, "Tolvane.dat", 5, 0, 66, WithLogDenyingRead(textRead), 0,
       Ending::LogRefused, 1},
  });
  static_assert(cases.size() == OpenedFileCount);
  for (std::size_t index = 0; index < cases.size(); ++index) {
    ASSERT_EQ(cases[index].entry, OpenedFileTable[index].id) << "rows out of the table's order";
  }
  // Further faults of an entry, beyond its row's.
  const auto moreCases = std::to_array<Case>({
      // Read and write for DOS, though only read: a node's deny write keeps the wait out.
      {NodeStatus, "pcb/usernet.XXX", 4, 7, 9, Marked("pcb/usernet.xxx", MarkParts::ReadDenyWrite),
       0, Ending::Conflict},
  });

  std::vector<Case> rows(cases.begin(), cases.end());
  rows.insert(rows.end(), moreCases.begin(), moreCases.end());
  bool descriptorRowLeftOut = false;
  for (const Case& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " on channel " + std::to_string(row.channel));
    const OpenedFile& entry = OpenedFileOf(row.entry);
    EXPECT_EQ(entry.channel, row.channel);
    EXPECT_EQ(entry.fileCode, row.fileCode);
    if (row.ending == Ending::TooManyFiles && BuiltWithSanitizers) {
      descriptorRowLeftOut = true;
      continue;
    }
    BbsFixture bbs;
    ExpectEnding(RunWithHold(row, bbs), row, bbs);
  }
  if (descriptorRowLeftOut) {
    GTEST_SKIP() << "the sharing test's row, the others passed: "
                 << NoFreeDescriptorsUnderSanitizers;
  }
}

// A run that gives up after its 40 retries says on standard error who held the file at the
// last one: a second process holds it all along, with a classic lock on the share byte, an
// open file description lock there, or dosemu2's marks (its LCK.. file names it).
TEST(ErrorContextLinuxTest, TheLastRetryNamesWhoHeldTheFile) {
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
    struct HeldMarks {
      MarkPlace place{MarkPlace::Kind::PerUser};
      std::optional<MarkHolder> holder;
    };
    auto marks = std::make_shared<HeldMarks>();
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

    const ProgramEnd outcome = RunProgram(program.state);
    EXPECT_EQ(outcome.exitCode, 70);
    EXPECT_EQ(RowText(program.Screen(), 23),
              std::string(27, ' ') + "Tried 40 Times.  Aborting." + std::string(27, ' '));
    EXPECT_EQ(outcome.diagnostic,
              "vigilor: " + AsShown(AsDirectory(bbs.Package().Dir()) + row.file) + " is held by " +
                  heldBy + ": run-time error 70");
  }
}

}  // namespace
}  // namespace vigilor::testing
