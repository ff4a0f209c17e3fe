// The built vigilor.exe under this host, end to end, on fixture trees on drive C: of the
// system: start-up reports and exit codes in plain mode (standard output a pipe), the waits in
// real time while the test changes the node-status file, the node simulator against the tests'
// own writer of that file, and a second program holding Tolvane.cfg with a restrictive share
// mode.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/conversions.h"
#include "support/bbs_fixture.h"
#include "support/change_later.h"
#include "support/run_windows_program.h"
#include "support/since_masked.h"

namespace vigilor::testing {
namespace {

using Lines = std::vector<std::string>;

// Plain-mode lines; each must end in CR LF.
Lines LinesOf(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The last line of the final screen, empty when there is none.
std::string LastLine(const WindowsResult& result) {
  const Lines lines = LinesOf(result.out);
  return lines.empty() ? std::string() : lines.back();
}

// The start-up report of a Tolvane.opt missing from dir (which ends in its separator).
void ExpectOptionsNotFoundIn(const WindowsResult& result, const std::string& dir) {
  EXPECT_EQ(result.exitCode, 5u);
  EXPECT_EQ(LinesOf(result.out), (Lines{"  *** Tolvane v1.0 ***",
                                        "  " + dir + "Tolvane.opt not found!", "  Exiting..."}));
}

std::string CentredLine(const std::string& text) {
  return std::string((80 - text.size()) / 2, ' ') + text;
}

WindowsRun Vigilor(const std::string& tail, std::vector<std::string> environment,
                   const std::string& directory) {
  return {BuildPath("src\\vigilor.exe"), tail, std::move(environment), directory};
}

WindowsRun Simulator(BbsFixture& bbs, const std::string& steps) {
  return {BuildPath("tools\\node_simulator.exe"),
          " " + bbs.Status().Path() + " " + steps,
          {},
          bbs.Package().Dir()};
}

// Holds file until seconds have passed or Release(file).
WindowsRun Holder(const std::string& file, const std::string& mode, double seconds) {
  return {BuildPath("tests\\share_holder.exe"),
          " " + file + " " + mode + " " + std::to_string(seconds),
          {},
          {}};
}

void AwaitHeld(const std::string& file) {
  for (int tries = 0; tries < 200 && !std::filesystem::exists(file + ".held"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(file + ".held"));
}

void Release(const std::string& file) {
  std::filesystem::remove(file + ".held");
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A Tolvane.opt that cannot be read: standard error says why in the system's own words, from
// FormatMessageW, with the error's number.
TEST(WindowsStartupTest, AFileThatCannotBeReadIsNamedWithTheSystemsText) {
  PackageFixture package;
  PackageFixture working;
  std::filesystem::create_directory(package.Path("Tolvane.opt"));
  const std::string dir = AsDirectory(package.Dir());
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitDown:1:10", {"TOLVANE=" + package.Dir()}, working.Dir()));
  ExpectOptionsNotFoundIn(result, dir);
  const std::string err = WithoutCarriageReturns(result.err);
  const std::string start =
      "vigilor: " + dir + "Tolvane.opt not found: open " + dir + "Tolvane.opt: ";
  ASSERT_TRUE(err.starts_with(start)) << err;
  ASSERT_TRUE(err.ends_with(" (error 5)\n")) << err;
  const std::string text = err.substr(start.size(), err.size() - start.size() - 11);
  EXPECT_FALSE(text.empty()) << err;
  EXPECT_NE(text.back(), '.') << err;
}

TEST(WindowsStartupTest, StartUpReportsAndTheirExitCodes) {
  PackageFixture package;
  PackageFixture working;
  const std::vector<std::string> tolvane = {"TOLVANE=" + package.Dir()};
  const std::string dir = AsDirectory(package.Dir());

  WindowsResult result = RunWindowsProgram(Vigilor(" /WaitDown:1:10", tolvane, working.Dir()));
  ExpectOptionsNotFoundIn(result, dir);
  EXPECT_EQ(WithoutCarriageReturns(result.err),
            "vigilor: " + dir + "Tolvane.opt not found: looked for " + dir + "Tolvane.opt\n");

  package.WriteOptions();
  package.WriteNodeConfig({"C:\\PCB"});
  result = RunWindowsProgram(Vigilor(" /WaitDown:1:10", tolvane, working.Dir()));
  EXPECT_EQ(result.exitCode, 5u);
  EXPECT_EQ(LinesOf(result.out), (Lines{"Tolvane Text File Not Found!",
                                        "File name : " + dir + "Tolvane.dat", "Exiting"}));

  package.WriteShippedText();
  package.WriteNodeConfigOfLength(86);
  result = RunWindowsProgram(Vigilor(" /WaitDown:1:10", tolvane, working.Dir()));
  EXPECT_EQ(result.exitCode, 10u);
  EXPECT_EQ(LinesOf(result.out),
            (Lines{"Tolvane v.1.0", "Tolvane has Not been configured!  Exiting..."}));
  EXPECT_EQ(WithoutCarriageReturns(result.err),
            "vigilor: not configured: Tolvane.cfg is 86 bytes: it holds no node record\n");
  // A missing one is made empty, as a new file of its name.
  std::filesystem::remove(package.Path("Tolvane.cfg"));
  result = RunWindowsProgram(Vigilor(" /WaitDown:1:10", tolvane, working.Dir()));
  EXPECT_EQ(result.exitCode, 10u);
  EXPECT_EQ(LinesOf(result.out),
            (Lines{"Tolvane v.1.0", "Tolvane has Not been configured!  Exiting..."}));
  EXPECT_EQ(package.ReadFile("Tolvane.cfg"), "");

  // The tail is the program's as typed: blanks and case are the program's own business.
  package.WriteConfiguredPackage();
  result = RunWindowsProgram(Vigilor("   /waitdown:11:10", tolvane, working.Dir()));
  EXPECT_EQ(result.exitCode, 5u);
  EXPECT_NE(result.out.find("Command Line Syntax:"), std::string::npos) << result.out;
  EXPECT_EQ(WithoutCarriageReturns(result.err),
            "vigilor: node 11 is not configured: Tolvane.cfg holds 1 node record\n");
}

// The host's own forms: printed and ended at once, Windows's "/?" among them.
TEST(WindowsHostCommandsTest, HelpVersionAndTheSetUpCheck) {
  for (const char* tail : {" --help", " /?"}) {
    const WindowsResult help = RunWindowsProgram(Vigilor(tail, {}, {}));
    EXPECT_EQ(help.exitCode, 0u) << tail;
    const Lines lines = LinesOf(help.out);
    ASSERT_GE(lines.size(), 7u) << help.out;
    EXPECT_EQ(lines[2], "  Vigilor /WaitDown:NodeNumber:MaxTimeToWait");
    EXPECT_EQ(lines[5], "  Vigilor --help (or /?)          shows this text");
  }
  const WindowsResult version = RunWindowsProgram(Vigilor(" --version", {}, {}));
  EXPECT_EQ(version.exitCode, 0u);
  EXPECT_EQ(LinesOf(version.out), (Lines{"Vigilor v1.1", "Tolvane v1.0"}));

  BbsFixture bbs;
  WindowsResult check = RunWindowsProgram(Vigilor(" --check 2", bbs.Environment(), {}));
  EXPECT_EQ(check.exitCode, 0u) << check.out;
  Lines lines = LinesOf(check.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "verdict: exit 0: a wait on node 2 could start now");
  EXPECT_NE(check.out.find("TOLVANE_DRIVES: not used here"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("usernet.XXX: 1290 bytes, header: 10 nodes"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("holders: Tolvane.cfg "), std::string::npos) << check.out;

  std::filesystem::remove(bbs.NodeDir(2) + "/pcboard.dat");
  check = RunWindowsProgram(Vigilor(" --check 2", bbs.Environment(), {}));
  EXPECT_EQ(check.exitCode, 5u) << check.out;
  EXPECT_NE(check.out.find("PCBOARD.DAT: "), std::string::npos) << check.out;
  lines = LinesOf(check.out);
  ASSERT_FALSE(lines.empty());
  // The wait's own line: the name as a DOS program shows it, and where it was looked for.
  EXPECT_TRUE(lines.back().starts_with("verdict: exit 5: ")) << lines.back();
  EXPECT_NE(lines.back().find("NODE2\\PCBOARD.DAT not found: looked for "), std::string::npos)
      << lines.back();
  EXPECT_FALSE(std::filesystem::exists(bbs.NodeDir(2) + "/TOLVANE.ERR"));
}

// The check beside the wait under Wine: a node-status file that another program holds with no
// sharing at all. Both end with 5, and the check's verdict names the wait's own cause, the
// system's sharing violation.
TEST(WindowsHostCommandsTest, TheCheckEndsAsTheWaitOnAHeldStatusFile) {
  BbsFixture bbs;
  const std::string status = bbs.Status().Path();
  RunningWindowsProgram holder(Holder(status, "deny-all", 60));
  AwaitHeld(status);
  const WindowsResult check = RunWindowsProgram(Vigilor(" --check 1", bbs.Environment(), {}));
  const WindowsResult wait =
      RunWindowsProgram(Vigilor(" /WaitDown:1:2", bbs.Environment(), bbs.Package().Dir()));
  Release(status);
  EXPECT_EQ(holder.Wait().exitCode, 0u);
  EXPECT_EQ(check.exitCode, 5u) << check.out;
  EXPECT_EQ(wait.exitCode, 5u) << wait.out << wait.err;
  const Lines lines = LinesOf(check.out);
  ASSERT_FALSE(lines.empty());
  const std::string verdict = lines.back();
  const std::string start = "verdict: exit 5: ";
  const std::size_t end = verdict.find(": a wait shows");
  ASSERT_TRUE(verdict.starts_with(start) && end != std::string::npos) << verdict;
  const std::string cause = verdict.substr(start.size(), end - start.size());
  EXPECT_NE(cause.find("USERNET.XXX not found: "), std::string::npos) << cause;
  EXPECT_NE(cause.find("(error 32)"), std::string::npos) << cause;
  EXPECT_EQ(WithoutCarriageReturns(wait.err), "vigilor: " + cause + "\n");
}

// Nothing below a blank but the line ends, and no DEL: no byte of it acts on a console.
bool OnlyPrintable(const std::string& text) {
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if ((value < 0x20 && byte != '\r' && byte != '\n') || value == 0x7F) return false;
  }
  return true;
}

// A name from outside reaches the check's report and standard error quoted, and the final
// screen's glyphs of its control bytes do not turn back into them in the code page.
TEST(WindowsHostCommandsTest, NamesFromOutsideReachNoConsoleRaw) {
  BbsFixture bbs;
  const std::vector<std::string> environment = {"TOLVANE=C:\\x\x1b[5m\a\nverdict: exit 0"};
  const WindowsResult check = RunWindowsProgram(Vigilor(" --check 1", environment, {}));
  EXPECT_EQ(check.exitCode, 5u) << check.out;
  EXPECT_TRUE(OnlyPrintable(check.out)) << check.out;
  EXPECT_NE(check.out.find("(from TOLVANE=$'C:\\\\x\\e[5m\\a\\nverdict: exit 0')"),
            std::string::npos)
      << check.out;
  const Lines lines = LinesOf(check.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("verdict: exit 5: ")) << lines.back();

  const WindowsResult wait = RunWindowsProgram(Vigilor(" /WaitDown:1:10", environment, {}));
  EXPECT_EQ(wait.exitCode, 5u);
  EXPECT_TRUE(OnlyPrintable(wait.out)) << wait.out;
  // The glyph of ESC on the screen is no ESC in the code page.
  EXPECT_NE(wait.out.find("C:\\X?[5M?"), std::string::npos) << wait.out;
  EXPECT_TRUE(OnlyPrintable(wait.err)) << wait.err;
  EXPECT_TRUE(wait.err.starts_with("vigilor: $'")) << wait.err;

  // An all-zero Tolvane.opt: the whole report, its version tag escaped, and its verdict.
  bbs.Package().WriteFile("Tolvane.opt", std::string(285, '\0'));
  const WindowsResult zeros = RunWindowsProgram(Vigilor(" --check 1", bbs.Environment(), {}));
  EXPECT_EQ(zeros.exitCode, 10u) << zeros.out;
  EXPECT_NE(zeros.out.find("version tag $'\\x00\\x00\\x00\\x00\\x00'"), std::string::npos)
      << zeros.out;
  EXPECT_TRUE(LastLine(zeros).starts_with("verdict: exit 10: ")) << zeros.out;
}

// Text that cannot reach its reader ends with 74 and says why; a reader that has gone (a pipe
// closed early) is no failure and keeps the code.
TEST(WindowsHostCommandsTest, OutputThatCannotBeWrittenEndsWith74ButAClosedPipeDoesNot) {
  BbsFixture bbs;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::u16string readOnlyName = Utf16FromCp437(bbs.Package().Path("Tolvane.dat"));
  HANDLE readOnly =
      CreateFileW(reinterpret_cast<LPCWSTR>(readOnlyName.c_str()), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inherit, 0));
  CloseHandle(pipeRead);
  const struct {
    const char* tail;
    std::string err;
    HANDLE output;
    DWORD exitCode;
  } cases[] = {
      // The C library's word for a handle that cannot be written.
      {" --help", "vigilor: write error: Bad file descriptor\r\n", readOnly, 74},
      {" --check 1", "vigilor: write error: Bad file descriptor\r\n", readOnly, 74},
      {" --version", "", pipeWrite, 0},
      {" --check 11", "", pipeWrite, 5},
  };
  for (const auto& c : cases) {
    WindowsRun run = Vigilor(c.tail, bbs.Environment(), {});
    run.standardOutput = c.output;
    const WindowsResult result = RunWindowsProgram(run);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.tail;
    EXPECT_EQ(result.err, c.err) << c.tail;
  }
  CloseHandle(readOnly);
  CloseHandle(pipeWrite);
}

// Windows keeps names as typed (its own is spelled "Path") and matches them in any case.
TEST(WindowsEnvironmentTest, PathAndTolvaneAreFoundWhateverTheirCase) {
  PackageFixture package;
  PackageFixture working;
  package.WriteExe("Tolvane.exe");
  package.WriteShippedText();
  for (const char* name : {"Path", "path", "Tolvane", "tolvane"}) {
    SCOPED_TRACE(name);
    const WindowsResult result = RunWindowsProgram(
        Vigilor(" /WaitDown:1:10", {std::string(name) + "=" + package.Dir()}, working.Dir()));
    ExpectOptionsNotFoundIn(result, AsDirectory(package.Dir()));
  }
}

// A path on drive C: through the drive's administrative share, \\localhost\c$ (under Wine a
// link in the prefix's dosdevices/unc/).
std::string AsUncName(const std::string& drivePath) {
  EXPECT_EQ(UpperCase(drivePath.substr(0, 3)), "C:\\") << drivePath;
  return "\\\\localhost\\c$" + drivePath.substr(2);
}

// UNC names are the system's own, as a leading "/" is on POSIX: taken as the package
// directory, kept in their case.
TEST(WindowsPathsTest, UncPackageDirectoriesAreHostPaths) {
  PackageFixture package;
  PackageFixture working;
  for (const std::string& tolvane : {AsUncName(package.Dir()), "\\\\?\\" + package.Dir(),
                                     "\\\\?\\UNC\\localhost\\c$" + package.Dir().substr(2)}) {
    SCOPED_TRACE(tolvane);
    const WindowsResult result =
        RunWindowsProgram(Vigilor(" /WaitDown:1:10", {"TOLVANE=" + tolvane}, working.Dir()));
    ExpectOptionsNotFoundIn(result, tolvane + "\\");
  }
}

TEST(WindowsPathsTest, AWaitWithTheNodeDirAndStatusFileOnAUncPath) {
  PackageFixture package;
  const std::string share = AsUncName(package.Dir());
  const std::string nodeDir = share + "\\N1";
  ASSERT_LE(nodeDir.size(), 50u) << "the node record holds 50 characters";
  const NodeStatusFile status(package.Path("USERNET.XXX"), 10, 128);
  package.WriteFile("N1/PCBOARD.DAT", BbsConfigText(share + "\\USERNET.XXX"));
  package.WriteConfiguredPackage({}, {nodeDir});
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitUp:1:2", {"TOLVANE=" + share}, package.Dir()));
  EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
  EXPECT_EQ(LastLine(result), CentredLine("Max time limit reached.  Aborting wait.")) << result.out;
}

// No DOS limit of 79 characters, nor the system's own of 260 (the system is asked through
// "\\?\" past it).
TEST(WindowsPathsTest, LongPackageDirectoriesAreUsedWhole) {
  PackageFixture package;
  PackageFixture working;
  for (const std::size_t length : {100u, 300u}) {
    SCOPED_TRACE(length);
    std::string relative;
    while (package.Dir().size() + relative.size() + 1 < length) {
      relative += (relative.empty() ? "" : "\\") + std::string(40, 'd');
    }
    const std::string directory = package.MakeDirectory(relative);
    ASSERT_GE(directory.size(), length - 40);
    package.WriteOptions({}, relative + "\\Tolvane.opt");
    package.WriteShippedText(relative + "\\Tolvane.dat");
    package.WriteNodeConfigOfLength(86, relative + "\\Tolvane.cfg");
    const WindowsResult result =
        RunWindowsProgram(Vigilor(" /WaitDown:1:10", {"TOLVANE=" + directory}, working.Dir()));
    EXPECT_EQ(result.exitCode, 10u) << result.out;
    EXPECT_EQ(LinesOf(result.out),
              (Lines{"Tolvane v.1.0", "Tolvane has Not been configured!  Exiting..."}));
  }
}

TEST(WindowsWaitRealTimeTest, WaitDownOnANodeThatGoesDown) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  const std::string config = bbs.Package().ReadFile("Tolvane.cfg");
  ChangeLater later(3, [&] { bbs.Status().SetNode(1, false, '\0'); });
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitDown:1:60", bbs.Environment(), bbs.Package().Dir()));
  EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;
  EXPECT_EQ(LastLine(result), CentredLine("Node 1 is down.")) << result.out;
  EXPECT_NE(result.out.find("(Waiting Down)"), std::string::npos);
  EXPECT_EQ(later.Wait(), "");
  EXPECT_EQ(bbs.Package().ReadFile("Tolvane.cfg"), config);
}

// The simulator as a Windows program writes the layout that the tests' writer writes.
TEST(WindowsWaitRealTimeTest, NodeSimulatorWritesTheStatusFileLayout) {
  BbsFixture bbs;
  const WindowsResult result = RunWindowsProgram(Simulator(bbs, "create 10 up 3 E up 9 N"));
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  NodeStatusFile expected(bbs.Package().Path("expected.xxx"), 10, 128);
  expected.SetNode(3, true, 'E');
  expected.SetNode(9, true, 'N');
  EXPECT_EQ(bbs.Package().ReadFile("pcb/usernet.xxx"), bbs.Package().ReadFile("expected.xxx"));
}

TEST(WindowsWaitRealTimeTest, WaitUpThatRunsOutEndsWithTen) {
  BbsFixture bbs;
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitUp:1:3", bbs.Environment(), bbs.Package().Dir()));
  EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
  EXPECT_EQ(LastLine(result), CentredLine("Max time limit reached.  Aborting wait.")) << result.out;
  // The status of a fixture's node that is not up: not active, letter 0.
  EXPECT_EQ(WithSinceMasked(WithoutCarriageReturns(result.err)),
            "vigilor: node 1 still down after 3 steps: status $'\\x00' unchanged since HH:MM\n");
  // Without a console the screen is in the system's OEM code page: the window's top-left
  // corner and border, in code page 437.
  if (GetOEMCP() == 437) {
    EXPECT_NE(result.out.find("\xDA\xC4\xC4"), std::string::npos) << result.out;
  }
}

TEST(WindowsSharingRealTimeTest, AHolderThatDeniesOnlyWritingDoesNotStopTheWait) {
  BbsFixture bbs;
  const std::string config = bbs.Package().Path("Tolvane.cfg");
  RunningWindowsProgram holder(Holder(config, "deny-write", 8));
  AwaitHeld(config);
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitUp:1:2", bbs.Environment(), bbs.Package().Dir()));
  EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
  EXPECT_NE(result.out.find("Max time limit reached."), std::string::npos) << result.out;
  EXPECT_EQ(holder.Wait().exitCode, 0u);
}

TEST(WindowsSharingRealTimeTest, AHolderThatDeniesAllIsRetriedUntilItLetsGo) {
  BbsFixture bbs;
  const std::string config = bbs.Package().Path("Tolvane.cfg");
  // Held past the first retry (5 s after the first attempt), let go before the second.
  RunningWindowsProgram holder(Holder(config, "deny-all", 8));
  AwaitHeld(config);
  const auto start = std::chrono::steady_clock::now();
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitUp:1:2", bbs.Environment(), bbs.Package().Dir()));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The conflict window took the error up and the wait carried on from the open, ending as it
  // would have: never a missing or damaged file, never error 70 itself.
  EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
  EXPECT_EQ(WithSinceMasked(WithoutCarriageReturns(result.err)),
            "vigilor: node 1 still down after 2 steps: status $'\\x00' unchanged since HH:MM\n");
  EXPECT_NE(result.out.find("Max time limit reached."), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("not found"), std::string::npos) << result.out;
  // A wait of 2 s that took two retries of 5 s each. (The log of the conflict goes to the root
  // of the current drive, the prefix's C:, which the tests share, so it is not read here.)
  EXPECT_GE(elapsed, std::chrono::seconds(9));
  EXPECT_EQ(holder.Wait().exitCode, 0u);
}

TEST(WindowsSharingRealTimeTest, AReaderOfPcboardDatThatDeniesNothingIsNoConflict) {
  BbsFixture bbs;
  const std::string pcboard = bbs.Package().Path("pcb/node1/pcboard.dat");
  RunningWindowsProgram holder(Holder(pcboard, "deny-none", 60));
  AwaitHeld(pcboard);
  // A conflict would be retried for as long as the reader holds the file, well past the time
  // allowed here.
  WindowsRun run = Vigilor(" /WaitUp:1:2", bbs.Environment(), bbs.Package().Dir());
  run.timeoutSeconds = 30;
  const WindowsResult result = RunWindowsProgram(run);
  Release(pcboard);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
  EXPECT_NE(result.out.find("Max time limit reached."), std::string::npos) << result.out;
  EXPECT_EQ(holder.Wait().exitCode, 0u);
}

// A running node holds USERNET.XXX open for reading and writing, sharing it all: the wait's
// test that the file is there and its reads get past that holder, and the wait ends as the
// file says, at once.
TEST(WindowsSharingRealTimeTest, ANodeHoldingTheStatusFileForWritingIsNoConflict) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  const std::string status = bbs.Status().Path();
  RunningWindowsProgram holder(Holder(status, "node", 60));
  AwaitHeld(status);
  WindowsRun run = Vigilor(" /WaitUp:1:2", bbs.Environment(), bbs.Package().Dir());
  run.timeoutSeconds = 30;
  const WindowsResult result = RunWindowsProgram(run);
  Release(status);
  EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find("not found"), std::string::npos) << result.out;
  EXPECT_EQ(holder.Wait().exitCode, 0u);
}

// Whether a read of the file's first byte gets past another process's lock on it (Wine keeps
// such locks for lock calls only).
bool ReadsLockedBytes(const std::string& file) {
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  char byte = 0;
  DWORD count = 0;
  const bool read = ReadFile(handle, &byte, 1, &count, nullptr) != 0;
  CloseHandle(handle);
  return read;
}

// A node's byte-range lock on the status file refuses the wait's read of it: a lock
// violation, the sharing conflict that is retried, and the wait goes on once it is unlocked.
TEST(WindowsSharingRealTimeTest, ALockedStatusFileIsRetriedUntilItIsUnlocked) {
  BbsFixture bbs;
  const std::string status = bbs.Status().Path();
  const std::string log = bbs.NodeDir(1) + "\\TOLVANE.ERR";
  RunningWindowsProgram run(Vigilor(" /WaitUp:1:4", bbs.Environment(), bbs.Package().Dir()));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  RunningWindowsProgram holder(Holder(status, "lock", 30));
  AwaitHeld(status);
  if (ReadsLockedBytes(status)) {
    Release(status);
    GTEST_SKIP() << "this system lets a reader read bytes that another process has locked";
  }
  for (int tries = 0; tries < 200 && !std::filesystem::exists(log); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Release(status);
  const WindowsResult& result = run.Wait();
  EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
  // The status was read before the lock came, so the limit's line has it.
  EXPECT_EQ(WithSinceMasked(WithoutCarriageReturns(result.err)),
            "vigilor: node 1 still down after 4 steps: status $'\\x00' unchanged since HH:MM\n");
  EXPECT_EQ(LastLine(result), CentredLine("Max time limit reached.  Aborting wait.")) << result.out;
  const std::string logged = bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR");
  EXPECT_NE(logged.find("  Tried 0 Times.  Aborting.\r\n"), std::string::npos) << logged;
  EXPECT_EQ(holder.Wait().exitCode, 0u);
}

// The log is never a second name of another file, one the run has not read yet included: a
// PCBOARD.DAT of 50 lines ends the run before the status file is named, and the log is left.
TEST(WindowsErrorLogTest, ALogThatIsASecondNameOfAnotherFileIsNeverWritten) {
  // What standard error names: Tolvane.cfg is a file the run has read by then.
  const std::pair<const char*, const char*> targets[] = {
      {"pcb/usernet.xxx", " has more than one name"},
      {"pcb/node2/pcboard.dat", " has more than one name"},
      {"Tolvane.cfg", " is a file this run has read"},
  };
  for (const auto& [target, cause] : targets) {
    SCOPED_TRACE(target);
    BbsFixture bbs;
    bbs.Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText(bbs.Status().Path(), 50));
    const std::string log = bbs.NodeDir(1) + "\\TOLVANE.ERR";
    const std::string bytes = bbs.Package().ReadFile(target);
    ASSERT_TRUE(CreateHardLinkA(log.c_str(), bbs.Package().Path(target).c_str(), nullptr));
    const WindowsResult result =
        RunWindowsProgram(Vigilor(" /WaitDown:1:10", bbs.Environment(), bbs.Package().Dir()));
    EXPECT_EQ(result.exitCode, 62u) << result.out;
    EXPECT_EQ(result.err, "vigilor: TOLVANE.ERR: " + log + cause + ": not written\r\n" +
                              "vigilor: " + bbs.NodeDir(1) +
                              "\\pcboard.dat ends after line 50: run-time error 62\r\n");
    EXPECT_TRUE(bbs.Package().ReadFile(target) == bytes) << "changed";
  }
}

// Each run's read of PCBOARD.DAT lets the others' existence tests and reads in.
TEST(WindowsSharingRealTimeTest, TwelveRunsAtOnceAllEndAsTheNodeSays) {
  BbsFixture bbs;
  std::vector<std::unique_ptr<RunningWindowsProgram>> runs;
  for (int run = 0; run < 12; ++run) {
    runs.push_back(std::make_unique<RunningWindowsProgram>(
        Vigilor(" /WaitUp:1:3", bbs.Environment(), bbs.Package().Dir())));
  }
  for (const auto& run : runs) {
    const WindowsResult& result = run->Wait();
    EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
    EXPECT_EQ(LastLine(result), CentredLine("Max time limit reached.  Aborting wait."))
        << result.out;
  }
}

}  // namespace
}  // namespace vigilor::testing
