// The built vigilor.exe under this host, end to end, on fixture trees on drive C: of the
// system: start-up reports and exit codes in plain mode (standard output a pipe), the waits in
// real time while the test changes the node-status file, the node simulator against the tests'
// own writer of that file, and a second program holding Tolvane.cfg with a restrictive share
// mode.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/change_later.h"
#include "support/run_windows_program.h"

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

TEST(WindowsStartupTest, StartUpReportsAndTheirExitCodes) {
  PackageFixture package;
  PackageFixture working;
  const std::vector<std::string> tolvane = {"TOLVANE=" + package.Dir()};
  const std::string dir = AsDirectory(package.Dir());

  WindowsResult result = RunWindowsProgram(Vigilor(" /WaitDown:1:10", tolvane, working.Dir()));
  EXPECT_EQ(result.exitCode, 5u);
  EXPECT_EQ(LinesOf(result.out), (Lines{"  *** Tolvane v1.0 ***",
                                        "  " + dir + "Tolvane.opt not found!", "  Exiting..."}));
  EXPECT_EQ(result.err, "");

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

  // The tail is the program's as typed: blanks and case are the program's own business.
  package.WriteConfiguredPackage();
  result = RunWindowsProgram(Vigilor("   /waitdown:11:10", tolvane, working.Dir()));
  EXPECT_EQ(result.exitCode, 5u);
  EXPECT_NE(result.out.find("Command Line Syntax:"), std::string::npos) << result.out;
}

TEST(WindowsWaitTest, WaitDownOnANodeThatGoesDown) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  const std::string config = bbs.Package().ReadFile("Tolvane.cfg");
  ChangeLater later(3, [&] { bbs.Status().SetNode(1, false, '\0'); });
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitDown:1:60", bbs.Environment(), bbs.Package().Dir()));
  EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;
  const Lines lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), CentredLine("Node 1 is down."));
  EXPECT_NE(result.out.find("(Waiting Down)"), std::string::npos);
  EXPECT_EQ(later.Wait(), "");
  EXPECT_EQ(bbs.Package().ReadFile("Tolvane.cfg"), config);
}

// The simulator as a Windows program writes the layout that the tests' writer writes.
TEST(WindowsWaitTest, NodeSimulatorWritesTheStatusFileLayout) {
  BbsFixture bbs;
  const WindowsResult result = RunWindowsProgram(Simulator(bbs, "create 10 up 3 E up 9 N"));
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  NodeStatusFile expected(bbs.Package().Path("expected.xxx"), 10, 128);
  expected.SetNode(3, true, 'E');
  expected.SetNode(9, true, 'N');
  EXPECT_EQ(bbs.Package().ReadFile("pcb/usernet.xxx"), bbs.Package().ReadFile("expected.xxx"));
}

TEST(WindowsWaitTest, WaitUpThatRunsOutEndsWithTen) {
  BbsFixture bbs;
  const WindowsResult result =
      RunWindowsProgram(Vigilor(" /WaitUp:1:3", bbs.Environment(), bbs.Package().Dir()));
  EXPECT_EQ(result.exitCode, 10u) << result.out << result.err;
  const Lines lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), CentredLine("Max time limit reached.  Aborting wait."));
}

TEST(WindowsSharingTest, AHolderThatDeniesOnlyWritingDoesNotStopTheWait) {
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

TEST(WindowsSharingTest, AHolderThatDeniesAllIsRetriedUntilItLetsGo) {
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
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Max time limit reached."), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("not found"), std::string::npos) << result.out;
  // A wait of 2 s that took two retries of 5 s each. (The log of the conflict goes to the root
  // of the current drive, the prefix's C:, which the tests share, so it is not read here.)
  EXPECT_GE(elapsed, std::chrono::seconds(9));
  EXPECT_EQ(holder.Wait().exitCode, 0u);
}

}  // namespace
}  // namespace vigilor::testing
