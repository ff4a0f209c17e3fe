#include "errors/error_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "errors/opened_files.h"
#include "support/error_log_lines.h"
#include "support/fake_program.h"
#include "support/screen_text.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

using testing::CellsAttributes;
using testing::CellsText;
using testing::Concat;
using testing::FakeProgram;
using testing::LogLines;
using testing::RowAttributes;
using testing::TempTree;
using namespace std::string_literals;

const std::string kHeaderStars(63, '*');
// The fake host's local time is 22 December 2026, 10:15:30.
const std::string kHeaderDate = "12-22-26 (10:15) Tolvane v1.0";

// Builds a node configuration record by hand: four blanks, then the directory, then blanks up to
// the record length. The directory has to start right after the fourth character, because
// NodeDir() is read from that place. The resize also cuts a directory that is too long for the
// record.
void SetNodeDir(ProgramState& state, const std::string& dir) {
  std::string record(4, ' ');
  record += dir;
  record.resize(NodeConfigRecordLength, ' ');
  state.nodeConfig.Assign(record);
}

// These two lines open a log entry while the unit has made fewer than two retries. The entries for
// 0 and 1 tries carry them and later ones do not, which is why the expected logs below differ in
// length.
const std::vector<std::string> kHeader = {kHeaderStars, kHeaderDate};

// Pads with blanks to the width of a screen field, and cuts a text that is longer.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Used mainly for attributes, which the screen helpers give as two hex digits per cell: 60 cells
// of "74" make a string of 120 characters.
std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// The handler on the fake clock, with the node directory (and so the log) in a fresh tree and
// the start-up and configuration units installed, as during the configuration check.
class ErrorHandlerTest : public ::testing::Test {
 protected:
  // Without a UnitOperation the active unit is the one installed last, so the order of the two
  // installs makes Configuration the unit that RunStep's errors are counted under. LocationCode 1
  // is the number after the colon in "Error Code 0:1", and FileCode selects Tolvane.cfg as the
  // file that a conflict names.
  explicit ErrorHandlerTest(std::vector<std::string> environment = {})
      : program(std::move(environment)) {
    SetNodeDir(state(), tree.Root().string());
    state().PackageDir = "C:\\TOLVANE\\";
    state().errors.FileCode = FileCodes::NodeConfig;
    state().errors.LocationCode = 1;
    InstallErrorHandler(state(), ErrorUnit::StartUp);
    InstallErrorHandler(state(), ErrorUnit::Configuration);
  }

  ProgramState& state() { return program.state; }
  // A log that was never created reads as no lines, so a test can compare without checking for the
  // file first.
  std::vector<std::string> Log() const {
    return tree.Exists("TOLVANE.ERR") ? LogLines(tree.Read("TOLVANE.ERR"))
                                      : std::vector<std::string>{};
  }
  // A guarded step that fails with the error the first `failures` times, then gives 42.
  std::optional<int> RunStep(int errorNumber, int failures, int* result = nullptr) {
    // Gives the exit code when the handler ends the run, or nullopt when the step succeeds in the
    // end. In that second case only, the step's value reaches result. An error that is not retried
    // ends the run at its first throw, so one failure is enough for it; 1000 failures outlast the
    // 40 retries of a conflict.
    return program.ExitCodeOf([&] {
      int attempts = 0;
      const int value = GuardedStep(state(), [&] {
        if (attempts++ < failures) throw RunTimeError(errorNumber);
        return 42;
      });
      if (result != nullptr) *result = value;
    });
  }
  // The rows of the screen at a given number of seconds from now.
  void CaptureAt(double seconds, int firstRow, int lastRow) {
    // The time is fixed when this is called, so it must be called before the step whose pause it
    // should fall in. The rows are copied at that moment because the conflict window is closed
    // again before RunStep returns. Index 0 of a capture is firstRow: with rows 13 to 20, index 6
    // is row 19.
    program.host.ScheduleAction(program.host.Now() + seconds, [this, firstRow, lastRow] {
      std::vector<std::string> rows;
      for (int row = firstRow; row <= lastRow; ++row) {
        rows.push_back(testing::RowText(program.Screen(), row));
      }
      captures.push_back(rows);
    });
  }
  // The tones the host was given: frequency and length in ticks, to a thousandth.
  std::vector<std::pair<int, double>> Tones() const {
    std::vector<std::pair<int, double>> tones;
    for (const auto& tone : program.host.Tones()) {
      // Lengths are turned from seconds into clock ticks and rounded, so that they can be compared
      // exactly with values such as 1.5 in spite of floating-point error.
      tones.emplace_back(tone.frequency, std::round(tone.seconds / TickSeconds * 1000) / 1000);
    }
    return tones;
  }

  TempTree tree;
  FakeProgram program;
  std::vector<std::vector<std::string>> captures;
};

TEST_F(ErrorHandlerTest, ReportIsLoggedShownInTheBoxAndEndsTheRun) {
  const double start = program.host.Now();
  EXPECT_EQ(RunStep(ErrorNumbers::InputPastEndOfFile, 1), 62);

  EXPECT_EQ(Log(), Concat({kHeader, {"Misc Error =  62", "  Error Code 0:1"}}));
  EXPECT_EQ(Tones(), (std::vector<std::pair<int, double>>{{1000, 2}, {300, 1}, {1000, 3}}));
  // The last tone plays on through the 10-second pause.
  const double elapsed = program.host.Now() - start;
  // The first two tones are waited for, 2 + 1 = 3 ticks, and the pause takes 182 more, 185 in all.
  // Waiting for the last tone as well would give 188, outside the tolerance of 2 ticks.
  EXPECT_NEAR(elapsed, 3 * TickSeconds + 182 * TickSeconds, 2 * TickSeconds);

  const ScreenBuffer& screen = program.Screen();
  // The box covers columns 10 to 69, 60 cells: two corners around 24 + 8 + 26 = 58 cells of border
  // and title. The same 58 interior cells appear in the text rows, for instance 17 characters and
  // 41 blanks in row 12.
  EXPECT_EQ(CellsText(screen, 10, 10, 69),
            "\xDA" + std::string(24, '\xC4') + " Error! " + std::string(26, '\xC4') + "\xBF");
  for (int row = 11; row <= 16; ++row) {
    EXPECT_EQ(CellsText(screen, row, 10, 10), "\xB3") << row;
    EXPECT_EQ(CellsText(screen, row, 69, 69), "\xB3") << row;
  }
  EXPECT_EQ(CellsText(screen, 17, 10, 69), "\xC0" + std::string(58, '\xC4') + "\xD9");
  EXPECT_EQ(CellsText(screen, 11, 11, 68), std::string(58, ' '));
  EXPECT_EQ(CellsText(screen, 12, 11, 68), " Misc Error =  62" + std::string(41, ' '));
  EXPECT_EQ(CellsText(screen, 15, 11, 68), " Error Code 0:1" + std::string(43, ' '));
  // Red on light grey for the frame, black on light grey for the texts.
  EXPECT_EQ(CellsAttributes(screen, 10, 10, 69), Repeated("74", 60));
  EXPECT_EQ(CellsAttributes(screen, 12, 10, 11), "7474");
  EXPECT_EQ(CellsAttributes(screen, 12, 12, 27), Repeated("70", 16));
  // Two hex digits per column put column 69 at offset (69 - 1) * 2 = 136, which is the right end
  // of the bottom border.
  EXPECT_EQ(RowAttributes(screen, 17).substr(136, 2), "74");
  EXPECT_EQ(state().errors.ErrorText1, "Misc Error =  62");
  EXPECT_EQ(state().errors.ErrorText2, "Error Code 0:1");
  // The run ends with the screen colour and cursor set for whatever is printed next, and with the
  // log closed. A conflict that was retried with success leaves the log open instead.
  EXPECT_EQ(program.services.console.CurrentAttribute(), 0x0F);
  EXPECT_EQ(program.services.console.CursorRow(), 23);
  EXPECT_EQ(program.services.console.CursorColumn(), 1);
  EXPECT_FALSE(program.services.files.IsOpen(ErrorLogChannel));
}

TEST_F(ErrorHandlerTest, KeyShortensThePauseAndStaysInTheBuffer) {
  const double start = program.host.Now();
  program.host.ScheduleInput(start + 2, "x");
  EXPECT_EQ(RunStep(ErrorNumbers::DiskFull, 1), 61);
  // The full pause is about 10 seconds. The key at 2 seconds ends it, but is only looked at and
  // not taken, so PollKey still finds it afterwards.
  EXPECT_LT(program.host.Now() - start, 2.5);
  EXPECT_EQ(program.services.PollKey(), "x");
}

// A share's request that a key gave up ends the run with the box shown and no pause: the key
// that asked for the end is already waiting, and a pause waits for another. One that went
// unanswered for its bound keeps the pause.
TEST_F(ErrorHandlerTest, ARequestGivenUpAtAKeyEndsTheRunWithoutThePause) {
  for (const HostFinding finding : {HostFinding::NotAnswering, HostFinding::GivenUpAtKey}) {
    const double start = program.host.Now();
    const std::optional<int> exitCode = program.ExitCodeOf([&] {
      GuardedStep(state(), [&] {
        throw RunTimeError(ErrorNumbers::DiskNotReady,
                           HostCause{HostCall::Read, "/mnt/bbs/USERNET.XXX", 0, finding,
                                     "fuse.sshfs on /mnt/bbs in 0.3 s"});
      });
    });
    EXPECT_EQ(exitCode, 71);
    const double paused = finding == HostFinding::GivenUpAtKey ? 0 : 182 * TickSeconds;
    EXPECT_NEAR(program.host.Now() - start, 3 * TickSeconds + paused, 2 * TickSeconds);
  }
  EXPECT_EQ(CellsText(program.Screen(), 12, 11, 31), " Disk not ready      ");
}

TEST_F(ErrorHandlerTest, ReportTextsOfEveryError) {
  state().errors.LocationCode = 66;
  state().errors.FileCode = FileCodes::Options;
  const std::string name = "C:\\TOLVANE\\Tolvane.opt";
  const std::string code = "Error Code 0:66";
  struct Row {
    int error;
    std::string text1;
    std::string text2;
  };
  // The errors fall into three groups: those about a name show the file selected by FileCode, 68
  // and 69 have no second text, and the others show the location code. A number without a text of
  // its own becomes "Misc Error". Error 70 is in the table because the texts can be asked for
  // directly, although GuardedStep retries it instead of reporting it at once.
  const std::vector<Row> rows = {
      {52, "File not found:", name},
      {53, "File not found:", name},
      {57, "Device i/o error", code},
      {61, "Disk full", code},
      {64, "Bad file name: ", name},
      {68, "Device unavailable", ""},
      {69, "Communication-buffer overflow", ""},
      {71, "Disk not ready", code},
      {72, "Disk-media error", code},
      {75, "Path/file access error opening:", name},
      {76, "Path/file access error opening:", name},
      {5, "Misc Error =  5", code},
      {62, "Misc Error =  62", code},
      {70, "Misc Error =  70", code},
  };
  for (const Row& row : rows) {
    const ReportTexts texts = ReportTextsOf(state(), ErrorUnit::Wait, row.error);
    EXPECT_EQ(texts.text1, row.text1) << row.error;
    EXPECT_EQ(texts.text2, row.text2) << row.error;
  }
  // Error 67 is the one whose first text depends on the unit, so it is asked for in all three.
  EXPECT_EQ(ReportTextsOf(state(), ErrorUnit::StartUp, 67).text1, "Too many files open");
  EXPECT_EQ(ReportTextsOf(state(), ErrorUnit::Configuration, 67).text1, "Too many files");
  EXPECT_EQ(ReportTextsOf(state(), ErrorUnit::Wait, 67).text1, "Too many files");
  EXPECT_EQ(ReportTextsOf(state(), ErrorUnit::Wait, 67).text2, code);
  const ReportTexts memory = ReportTextsOf(state(), ErrorUnit::StartUp, 7);
  EXPECT_EQ(memory.text1, "Out of memory");
  // The three figures are not fixed, so only the shape of the text is checked.
  EXPECT_TRUE(std::regex_match(memory.text2, std::regex(R"(Str=\d+\*Left=\d+\*Stack=\d+)")))
      << memory.text2;
}

TEST_F(ErrorHandlerTest, ReportFileNamesOfEveryFileCode) {
  // The blank, the tab and the lower case are there to show that codes 6 and 7 take their name
  // from ReportedFile and not from this field. Codes 1, 4 and 5 join PackageDir with a fixed name,
  // and codes 0 and 2 give the question marks. Names with a drive letter come out in upper case
  // for 6 and 7, while a host path keeps its case.
  SetNodeDir(state(), " c:\\pcb\\node1\t");
  struct Row {
    std::int16_t code;
    std::string opened;  // the BBS file the wait opened last
    std::string name;
  };
  for (const Row& row :
       std::vector<Row>{{1, "", "C:\\TOLVANE\\Tolvane.dat"},
                        {4, "", "C:\\TOLVANE\\Tolvane.cfg"},
                        {5, "", "C:\\TOLVANE\\Tolvane.opt"},
                        {6, "c:\\pcb\\node1\\pcboard.dat", "C:\\PCB\\NODE1\\PCBOARD.DAT"},
                        {7, "c:\\pcb\\usernet.xxx", "C:\\PCB\\USERNET.XXX"},
                        {6, "/srv/Bbs/node1/pcboard.dat", "/srv/Bbs/node1/pcboard.dat"},
                        {0, "", "????????.???"},
                        {2, "", "????????.???"}}) {
    state().errors.FileCode = row.code;
    state().errors.ReportedFile = row.opened;
    EXPECT_EQ(ReportFileName(state()), row.name) << row.code;
  }
  // The name is the one opened, also once a bare-drive NodeDir has been blanked.
  SetNodeDir(state(), "C:");
  state().errors.FileCode = FileCodes::BbsConfig;
  state().errors.ReportedFile = "C:\\pcboard.dat";
  state().nodeConfig.BlankNodeDir();
  EXPECT_EQ(ReportFileName(state()), "C:\\PCBOARD.DAT");
  // Host paths keep their case and are joined with "/"; an empty package directory is the
  // current one.
  SetNodeDir(state(), "/srv/Bbs/node1");
  EXPECT_EQ(ErrorLogName(state()), "/srv/Bbs/node1/TOLVANE.ERR");
  state().PackageDir = "";
  state().errors.FileCode = FileCodes::PackageText;
  EXPECT_EQ(ReportFileName(state()), "Tolvane.dat");
}

// Rows 13 to 20: the conflict window's frame and interior.
TEST_F(ErrorHandlerTest, ConflictRetriedUntilTheStepSucceeds) {
  const double start = program.host.Now();
  // Each retry pause lasts 91 ticks, about 5 seconds, so 1 second falls in the first pause and 6
  // seconds in the second. The step fails at once and again after the first pause, then succeeds
  // after the second, at 182 ticks in all.
  CaptureAt(1, 13, 20);
  CaptureAt(6, 13, 20);
  int result = 0;
  EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 2, &result), std::nullopt);
  EXPECT_EQ(result, 42);
  EXPECT_NEAR(program.host.Now() - start, 2 * 91 * TickSeconds, 2 * TickSeconds);

  const std::string file = "  C:\\TOLVANE\\Tolvane.cfg";
  // The number logged is the count of retries made before this failure, so the first conflict logs
  // 0 and the second logs 1. Only the second entry carries the full text with the file name. The
  // word "Aborting" is in each of these lines even though the step is then run again.
  EXPECT_EQ(Log(), Concat({kHeader,
                           {"  Tried 0 Times.  Aborting."},
                           kHeader,
                           {"  Permission denied opening file :", file, file, "",
                            "  Tried 1 Times.  Aborting."}}));
  ASSERT_EQ(captures.size(), 2u);
  const std::vector<std::string>& first = captures[0];
  // substr counts from 0, so offset 11 is screen column 12, the first interior column, and offset
  // 12 is column 13, where the texts begin.
  EXPECT_NE(first[0].substr(10, 59).find(" Error !"), std::string::npos) << first[0];
  // Interior column 2 is screen column 13.
  EXPECT_EQ(first[1].substr(11, 57), " " + Padded("  Permission denied opening file :", 56));
  EXPECT_EQ(first[2].substr(11, 57), " " + Padded(file, 56));
  EXPECT_EQ(first[3].substr(11, 57), std::string(57, '\xC4'));  // the separator
  EXPECT_EQ(first[4].substr(11, 57), " " + Padded("  Error Code 0:1", 56));
  EXPECT_EQ(first[5].substr(11, 57), std::string(57, ' '));
  EXPECT_EQ(first[6].substr(11, 57), " " + Padded("  ReTry #1 in 5 Seconds", 56));
  EXPECT_EQ(captures[1][6].substr(12, 23), "  ReTry #2 in 5 Seconds");
  EXPECT_EQ(state().errors.retryCount[static_cast<int>(ErrorUnit::Configuration)], 2);
  EXPECT_EQ(state().windows.Depth(), 0);
  // A conflict that is retried makes no sound; tones belong to the endings.
  EXPECT_TRUE(Tones().empty());
  // The log stays open until the next handler entry or the next closing of all files.
  EXPECT_TRUE(program.services.files.IsOpen(ErrorLogChannel));
}

TEST_F(ErrorHandlerTest, KeyShortensTheRetryPauseAndStaysForALaterPrompt) {
  const double start = program.host.Now();
  program.host.ScheduleInput(start + 1, "y");
  EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 1), std::nullopt);
  EXPECT_LT(program.host.Now() - start, 1.5);
  // A pause cut short by a key still counts as a retry, so pressing keys uses up the 40 tries
  // faster.
  EXPECT_EQ(state().errors.retryCount[static_cast<int>(ErrorUnit::Configuration)], 1);
  EXPECT_EQ(program.services.PollKey(), "y");
}

TEST_F(ErrorHandlerTest, ConflictWindowColours) {
  // The colours are checked inside the scheduled action, while the window is still open. Columns
  // 13 to 46 are the 34 characters of "  Permission denied opening file :".
  program.host.ScheduleAction(program.host.Now() + 1, [this] {
    const ScreenBuffer& screen = program.Screen();
    EXPECT_EQ(CellsAttributes(screen, 14, 13, 46), Repeated("74", 34));
    EXPECT_EQ(CellsAttributes(screen, 17, 13, 13), "70");
    EXPECT_EQ(CellsAttributes(screen, 19, 13, 13), "70");
  });
  EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 1), std::nullopt);
}

TEST_F(ErrorHandlerTest, SecondConflictInTheUnitCountsOnWithoutHeaders) {
  // Success does not reset the count. After two retries here, the next conflict logs "Tried 2
  // Times", shows retry #3 and leaves the count at 3. It adds one line to the log, and the report
  // after it adds two.
  EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 2), std::nullopt);
  const std::size_t before = Log().size();
  CaptureAt(1, 19, 19);
  EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 1), std::nullopt);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), before + 1);
  EXPECT_EQ(log.back(), "  Tried 2 Times.  Aborting.");
  EXPECT_EQ(captures.at(0)[0].substr(12, 23), "  ReTry #3 in 5 Seconds");
  // A report in the same unit has no header either; the other units still count from 0.
  EXPECT_EQ(RunStep(ErrorNumbers::DiskNotReady, 1), 71);
  EXPECT_EQ(Log().size(), before + 3);
  EXPECT_EQ(Log().back(), "  Error Code 0:1");
  EXPECT_EQ(state().errors.retryCount, (std::array<std::int16_t, 3>{0, 3, 0}));
}

TEST_F(ErrorHandlerTest, FortyFailedRetriesEndWithTheConflictNumber) {
  const double start = program.host.Now();
  // One second past the fortieth retry pause falls in the final pause of 182 ticks, when the
  // window already shows the line that gives up.
  CaptureAt(40 * 91 * TickSeconds + 1, 13, 20);
  EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 1000), 70);
  EXPECT_NEAR(program.host.Now() - start, (40 * 91 + 182) * TickSeconds, 4 * TickSeconds);
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0][6].substr(11, 57), " " + Padded("  Tried 40 Times.  Aborting.", 56));
  EXPECT_EQ(Tones(), (std::vector<std::pair<int, double>>{{1000, 1.5}, {100, 0.5}}));

  const std::vector<std::string> log = Log();
  // The first conflict writes 3 lines, header included, and the second writes 7. The counts 2 to
  // 39 add 38 single lines, and the last conflict adds one. That makes 49 lines, with "Tried 2" at
  // index 3 + 7 = 10 and "Tried 40" at index 48.
  ASSERT_EQ(log.size(), 3u + 7u + 38u + 1u);
  EXPECT_EQ(log[10], "  Tried 2 Times.  Aborting.");
  EXPECT_EQ(log[47], "  Tried 39 Times.  Aborting.");
  EXPECT_EQ(log[48], "  Tried 40 Times.  Aborting.");
  EXPECT_EQ(state().windows.Depth(), 0);
  EXPECT_EQ(program.services.console.CurrentAttribute(), 0x0F);
  EXPECT_FALSE(program.services.files.IsOpen(ErrorLogChannel));
  // The closed window took its text along: the ending says it again, where the waits do.
  EXPECT_EQ(testing::RowText(program.Screen(), 23),
            std::string(27, ' ') + "Tried 40 Times.  Aborting." + std::string(27, ' '));
  EXPECT_EQ(RowAttributes(program.Screen(), 23), Repeated("0F", 80));
}

TEST_F(ErrorHandlerTest, ErrorGoesToTheUnitOfTheRunningOperation) {
  ErrorState& errors = state().errors;
  {
    // A start-up operation run by a configuration operation: the start-up unit's instance.
    const UnitOperation outer(state(), ErrorUnit::Configuration);
    {
      // The inner operation takes over the active unit and gives it back at the end of its scope,
      // so the retry is counted in slot 0, for start-up, while the configuration unit's slot stays
      // at 0.
      const UnitOperation inner(state(), ErrorUnit::StartUp);
      EXPECT_EQ(errors.activeUnit, ErrorUnit::StartUp);
      EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 1), std::nullopt);
      EXPECT_EQ(errors.retryCount, (std::array<std::int16_t, 3>{1, 0, 0}));
    }
    EXPECT_EQ(errors.activeUnit, ErrorUnit::Configuration);
    {
      // A wait operation before the wait unit was installed: the caller's.
      const UnitOperation tone(state(), ErrorUnit::Wait);
      EXPECT_EQ(errors.activeUnit, ErrorUnit::Configuration);
    }
    InstallErrorHandler(state(), ErrorUnit::Wait);
    {
      const UnitOperation tone(state(), ErrorUnit::Wait);
      EXPECT_EQ(errors.activeUnit, ErrorUnit::Wait);
    }
    EXPECT_EQ(errors.activeUnit, ErrorUnit::Configuration);
  }
  // Configuration was active when the outer operation began, but leaving the outermost operation
  // selects the unit installed last, which by now is Wait.
  EXPECT_EQ(errors.activeUnit, ErrorUnit::Wait);  // the unit installed last
}

TEST_F(ErrorHandlerTest, TooManyFilesNamedByTheUnit) {
  {
    const UnitOperation operation(state(), ErrorUnit::StartUp);
    EXPECT_EQ(RunStep(ErrorNumbers::TooManyFiles, 1), 67);
  }
  EXPECT_EQ(Log(), Concat({kHeader, {"Too many files open", "  Error Code 0:1"}}));
  EXPECT_EQ(CellsText(program.Screen(), 12, 12, 30), "Too many files open");
}

TEST_F(ErrorHandlerTest, UnguardedErrorIsReportedByTheUnitItLeft) {
  std::optional<int> end;
  try {
    const UnitOperation operation(state(), ErrorUnit::StartUp);
    throw RunTimeError(ErrorNumbers::TooManyFiles);
  } catch (const RunTimeError& error) {
    // The UnitOperation has already been unwound when the catch block runs. The start-up wording
    // "Too many files open" shows that the handler still knows the unit the error came from, not
    // just the one active now.
    end = program.ExitCodeOf([&] { HandleUnguardedError(state(), error.ErrorNumber()); });
  }
  EXPECT_EQ(end, 67);
  EXPECT_EQ(state().errors.ErrorText1, "Too many files open");
}

// A DOS name ends at its first NUL: a node directory field with a NUL inside must not cut the
// log's name back to a file of the BBS (here PCBOARD.DAT) and append the log to it.
TEST_F(ErrorHandlerTest, NulInsideTheNodeDirNeverLogsIntoAnotherFile) {
  const std::string pcboard = tree.Write("pcboard.dat", "line 1\r\n");
  // The length 3 is passed explicitly because a string built from the literal alone would stop at
  // the NUL and the test would lose its point. The field then holds the full path of pcboard.dat,
  // a NUL, and more text.
  SetNodeDir(state(), pcboard + std::string("\0 x", 3));
  EXPECT_EQ(RunStep(ErrorNumbers::DeviceIoError, 1), 57);
  EXPECT_EQ(tree.Read("pcboard.dat"), "line 1\r\n");
  EXPECT_NE(state().errors.diagnostic.find(": not written"), std::string::npos);
}

TEST_F(ErrorHandlerTest, LogThatCannotBeWrittenStillEndsWithTheError) {
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "no /dev/full here";
  // The link is found before anything is written, so the reason expected for it is the link itself
  // and not an error from the device.
  std::filesystem::create_symlink("/dev/full", tree.MakeDirectory("full") + "/TOLVANE.ERR");
  struct Row {
    std::string nodeDir;
    std::string reason;
  };
  const std::string missing = tree.Path("missing") + "/TOLVANE.ERR";
  const std::string full = tree.Path("full") + "/TOLVANE.ERR";
  for (const Row& row :
       {Row{tree.Path("missing"), "open " + missing + ": No such file or directory (ENOENT)"},
        Row{tree.Path("full"), full + " is a symbolic link"}}) {
    // Each row gets a program of its own, because the one before it has ended and its diagnostic
    // would still be set. Neither failure changes the exit code or the text in the box.
    FakeProgram run{{}};
    SetNodeDir(run.state, row.nodeDir);
    InstallErrorHandler(run.state, ErrorUnit::Wait);
    EXPECT_EQ(run.ExitCodeOf([&] {
      GuardedStep(run.state, [] { throw RunTimeError(ErrorNumbers::DeviceIoError); });
    }),
              57);
    EXPECT_EQ(CellsText(run.Screen(), 12, 12, 27), "Device i/o error");
    EXPECT_EQ(run.state.errors.diagnostic, "vigilor: TOLVANE.ERR: " + row.reason + ": not written");
  }
  EXPECT_FALSE(std::filesystem::exists(tree.Path("missing")));
}

TEST_F(ErrorHandlerTest, ConflictStillRetriedWhenTheLogCannotBeWritten) {
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "no host paths here: every name is a DOS name";
  SetNodeDir(state(), tree.Path("missing"));
  // A log that cannot be opened is noted in the diagnostic and does not count as a second error,
  // which would have ended the run instead of retrying.
  EXPECT_EQ(RunStep(ErrorNumbers::PermissionDenied, 2), std::nullopt);
  EXPECT_EQ(state().errors.retryCount[static_cast<int>(ErrorUnit::Configuration)], 2);
  EXPECT_NE(state().errors.diagnostic.find(tree.Path("missing") + "/TOLVANE.ERR"),
            std::string::npos);
}

// A host whose speaker fails: the handler's own tones raise a second error.
class FailingSpeakerHost : public testing::FakeHost {
 public:
  void StartTone(int, double) override { throw RunTimeError(ErrorNumbers::DeviceIoError); }
};

TEST(ErrorHandlerSecondError, EndsTheRunWithTheFirstError) {
  TempTree tree;
  FailingSpeakerHost host;
  // The services are built by hand on the failing host, so there is no ExitCodeOf here and the
  // test catches ProgramExit itself. LocationCode is left unset, hence "0:0" in the log.
  RunTimeServices services(host, Environment({}), {});
  ProgramState state(services);
  SetNodeDir(state, tree.Root().string());
  InstallErrorHandler(state, ErrorUnit::Wait);
  int attempts = 0;
  std::optional<int> end;
  try {
    GuardedStep(state, [&] {
      ++attempts;
      throw RunTimeError(ErrorNumbers::InputPastEndOfFile);
    });
  } catch (const ProgramExit& exit) {
    end = exit.ExitCode();
  }
  EXPECT_EQ(end, 62);
  // The step is not run again, and the exit code stays that of the first error. The box and the
  // log are complete because both come before the first tone; the second error shows only in the
  // diagnostic.
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(CellsText(services.screen, 12, 12, 27), "Misc Error =  62");
  EXPECT_EQ(state.errors.diagnostic,
            "vigilor: run-time error 57 (device I/O error) in the error handler, while handling "
            "run-time error 62 (input past end of file)");
  // The log got its lines before the speaker failed.
  EXPECT_EQ(LogLines(tree.Read("TOLVANE.ERR")),
            Concat({kHeader, {"Misc Error =  62", "  Error Code 0:0"}}));
}

// A host that lets another run append its entry to the log at the first time the program
// asks for after the log was made: the handler asks for the time between its open of the log
// and its write, where another run that fails at once may write its own entry.
class OtherRunAppendsHost : public testing::FakeHost {
 public:
  explicit OtherRunAppendsHost(std::string log) : log_(std::move(log)) {}
  LocalTime LocalNow() override {
    if (!appended_ && std::filesystem::exists(log_)) {
      std::ofstream(log_, std::ios::binary | std::ios::app) << "OTHER RUN\r\n";
      appended_ = true;
    }
    return FakeHost::LocalNow();
  }
  bool Appended() const { return appended_; }

 private:
  std::string log_;
  bool appended_ = false;
};

// The log is written at its end as it is at the write, not as it was at the open.
TEST(ErrorLogAppendTest, AnEntryLandsAfterWhatAnotherRunAppendedSinceTheOpen) {
  TempTree node;
  OtherRunAppendsHost host(node.Path("TOLVANE.ERR"));
  RunTimeServices services(host, Environment({}), {});
  ProgramState state(services);
  SetNodeDir(state, node.Root().string());
  InstallErrorHandler(state, ErrorUnit::Wait);
  try {
    GuardedStep(state, [] { throw RunTimeError(ErrorNumbers::InputPastEndOfFile); });
    ADD_FAILURE() << "the run went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.ExitCode(), 62);
  }
  ASSERT_TRUE(host.Appended());
  EXPECT_EQ(LogLines(node.Read("TOLVANE.ERR")),
            Concat({{"OTHER RUN"}, kHeader, {"Misc Error =  62", "  Error Code 0:0"}}));
}

// A run in a test has a current drive of its own: an error before any node directory is known
// logs in that drive's root, inside the test's tree, never in the host's root, and the line on
// standard error says where, since nobody would look for it there.
TEST(ErrorHandlerLogPlace, ARunWithoutANodeDirectoryLogsInItsOwnCurrentDrive) {
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "drive letters are the system's own here";
  FakeProgram run{{}};
  InstallErrorHandler(run.state, ErrorUnit::StartUp);
  EXPECT_EQ(run.ExitCodeOf([&] {
    GuardedStep(run.state, [] { throw RunTimeError(ErrorNumbers::InputPastEndOfFile); });
  }),
            62);
  EXPECT_TRUE(run.currentDrive.Tree().Exists("TOLVANE.ERR"));
  EXPECT_EQ(run.state.errors.diagnostic,
            "vigilor: run-time error 62 (input past end of file): logged in " +
                run.currentDrive.Tree().Path("TOLVANE.ERR"));
}

// The current drive's root: drive C holds the working directory.
class ErrorLogRootTest : public ErrorHandlerTest {
 protected:
  // DriveRoot is static because it is called before the base class has been constructed. Its tree
  // is created once and shared by all later calls, so a log left there by one run is still present
  // in the next.
  ErrorLogRootTest() : ErrorHandlerTest({"TOLVANE_DRIVES=C=" + DriveRoot()}) {
    std::filesystem::create_directories(DriveRoot() + "/work");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(DriveRoot() + "/work");
  }
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  ~ErrorLogRootTest() override { std::filesystem::current_path(previous_); }
  static std::string DriveRoot() {
    static const TempTree drive;
    return drive.Root().string();
  }

 private:
  std::filesystem::path previous_;
};

TEST_F(ErrorLogRootTest, BlankOrBareDriveNodeDirLogsInTheRootOfTheCurrentDrive) {
  if (!testing::TreesAreHostPaths()) GTEST_SKIP() << "drive C: is the system's own here";
  // A NodeDir ends at its first NUL before it is looked at: "D:\0JUNK" is a bare drive too.
  for (const std::string& nodeDir : {""s, "C:"s, " D: "s, "D:\0JUNK"s}) {
    std::filesystem::remove(DriveRoot() + "/TOLVANE.ERR");
    SetNodeDir(state(), nodeDir);
    EXPECT_EQ(RunStep(ErrorNumbers::DiskMediaError, 1), 72);
    EXPECT_EQ(LogLines(testing::ReadWholeFile(DriveRoot() + "/TOLVANE.ERR")),
              Concat({kHeader, {"Disk-media error", "  Error Code 0:1"}}))
        << nodeDir;
    // Blanked for the rest of the run.
    EXPECT_EQ(state().nodeConfig.NodeDir(), std::string(50, ' '));
    EXPECT_EQ(
        state().errors.diagnostic,
        "vigilor: run-time error 72 (disk-media error): logged in " + DriveRoot() + "/TOLVANE.ERR");
  }
}

}  // namespace
}  // namespace vigilor
