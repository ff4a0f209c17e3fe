// End to end under a real DOS emulator: the built program waits in a tmux pane while a real DOS
// program, the project's own NODE.COM (tools/dos_node.asm), plays the node under DOSBox 0.74,
// headless. NODE.COM opens C:\PCB\USERNET.XXX as a node does (read-write, deny write), writes
// the node's bit and status letter and closes the file. DOSBox 0.74 keeps no sharing modes, so
// the open is never refused, and it writes the bytes through to the host file only at the
// close (or at the next seek): the program sees each change once a DOS run has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/wait_e2e.h"
#include "support/temp_tree.h"

namespace vigilor::testing {
namespace {

const std::string DosNodeProgram = std::string(VIGILOR_TOOLS_DIR) + "/NODE.COM";

// Runs NODE.COM with its arguments and leaves its error level in C:\LEVEL.TXT, since DOSBox's
// own exit code does not carry it. It is CALLed: a batch file started without CALL from the
// start-up commands never returns to the "exit" after it.
constexpr const char* RunNodeBatch =
    "@echo off\r\n"
    "NODE.COM %1 %2 %3\r\n"
    "if errorlevel 3 goto three\r\n"
    "if errorlevel 2 goto two\r\n"
    "if errorlevel 1 goto one\r\n"
    "echo level 0 >C:\\LEVEL.TXT\r\n"
    "goto end\r\n"
    ":one\r\n"
    "echo level 1 >C:\\LEVEL.TXT\r\n"
    "goto end\r\n"
    ":two\r\n"
    "echo level 2 >C:\\LEVEL.TXT\r\n"
    "goto end\r\n"
    ":three\r\n"
    "echo level 3 >C:\\LEVEL.TXT\r\n"
    ":end\r\n";

// The fixture's BBS as drive C of both DOSBox and the program: node 1 in C:\PCB\NODE1, the
// status file C:\PCB\USERNET.XXX, NODE.COM and its batch file in C:\.
class DosboxNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindOnPath("dosbox").empty()) GTEST_SKIP() << "dosbox is not installed";
    if (!std::filesystem::exists(DosNodeProgram)) {
      GTEST_SKIP() << "NODE.COM was not built: nasm was not found";
    }
    ASSERT_TRUE(TmuxPane::Available()) << "tmux is not installed";
    bbs.Package().WriteNodeConfig({"C:\\PCB\\NODE1"});
    bbs.Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText("C:\\PCB\\USERNET.XXX"));
    std::filesystem::copy_file(DosNodeProgram, bbs.Package().Path("NODE.COM"));
    bbs.Package().WriteFile("RUNNODE.BAT", RunNodeBatch);
    emulator.Write("dosbox.conf",
                   "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n"
                   "[speaker]\npcspeaker=false\n[autoexec]\nmount c " +
                       bbs.Package().Dir() + "\nc:\n");
  }

  // One DOS run of NODE.COM; its error level, or -1 when DOSBox left none.
  int RunDosNode(const std::string& arguments) {
    std::filesystem::remove(bbs.Package().Path("LEVEL.TXT"));
    RunOptions options;
    options.program = FindOnPath("dosbox");
    options.arguments = {
        "-conf", emulator.Path("dosbox.conf"), "-c", "CALL RUNNODE " + arguments, "-c", "exit"};
    options.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                           "HOME=" + emulator.Root().string()};
    options.timeoutSeconds = 30;
    const RunResult result = RunBinary(options);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string level = bbs.Package().Path("LEVEL.TXT");
    if (!std::filesystem::exists(level)) return -1;
    const std::string text = ReadWholeFile(level);
    return text.starts_with("level ") ? text[6] - '0' : -1;
  }

  // The program in a pane of its own, with DOS names on drive C; its exit code lands in a file.
  std::unique_ptr<TmuxPane> StartWait(const std::string& command) {
    return std::make_unique<TmuxPane>(
        "cd " + bbs.Package().Dir() +
        " && env 'TOLVANE=C:\\' TOLVANE_DRIVES=C=" + bbs.Package().Dir() + " " + VIGILOR_BINARY +
        " " + command + "; echo $? > " + ExitFile() + "; sleep 60");
  }
  std::string ExitFile() const { return bbs.Package().Path("exit-code"); }
  std::string ExitCode(TmuxPane& pane, const std::string& endingText) {
    EXPECT_TRUE(pane.WaitForText(endingText, 40)) << endingText;
    EXPECT_TRUE(pane.WaitForScreen(
        [&](const PaneScreen&) {
          return std::filesystem::exists(ExitFile()) && ReadWholeFile(ExitFile()).ends_with("\n");
        },
        5));
    return std::filesystem::exists(ExitFile()) ? ReadWholeFile(ExitFile()) : "";
  }

  BbsFixture bbs;
  TempTree emulator;  // DOSBox's configuration and its HOME
};

TEST_F(DosboxNodeTest, WaitUpIsConfirmedWhenTheDosNodeComesUp) {
  auto pane = StartWait("/WaitUp:1:60");
  ASSERT_TRUE(pane->WaitForText("Node is not up", 10));
  ASSERT_EQ(RunDosNode("U 1"), 0);
  EXPECT_EQ(ExitCode(*pane, "Node 1 is up."), "0\n");
  EXPECT_EQ(bbs.Status().ReadAt(bbs.Status().BitPosition(1)), 1);
  EXPECT_EQ(bbs.Status().ReadAt(bbs.Status().RecordPosition(1)), ' ');
}

TEST_F(DosboxNodeTest, WaitDownIsConfirmedWhenTheDosNodeGoesDown) {
  bbs.Status().SetNode(1, true, 'E');
  auto pane = StartWait("/WaitDown:1:60");
  ASSERT_TRUE(pane->WaitForText("Entering a Message", 10));
  ASSERT_EQ(RunDosNode("D 1"), 0);
  EXPECT_EQ(ExitCode(*pane, "Node 1 is down."), "0\n");
}

// Down at the first probe, up again (a second DOS run) during the pause: a node recycling
// between callers is not reported, and the wait runs to its limit.
TEST_F(DosboxNodeTest, ANodeBackUpWithinThePauseIsNotReported) {
  bbs.Status().SetNode(1, true, 'E');
  auto pane = StartWait("/WaitDown:1:20");
  ASSERT_TRUE(pane->WaitForText("Entering a Message", 10));
  ASSERT_EQ(RunDosNode("D 1"), 0);
  ASSERT_TRUE(pane->WaitForText("Pausing for", 20));
  ASSERT_EQ(RunDosNode("U 1 O"), 0);
  EXPECT_EQ(ExitCode(*pane, "Max time limit reached.  Aborting wait."), "10\n");
  EXPECT_EQ(pane->Rows()[22].find("is down"), std::string::npos);
}

TEST_F(DosboxNodeTest, TheDosNodeReportsWhatItCouldNotDo) {
  EXPECT_EQ(RunDosNode("X 1"), 1);
  EXPECT_EQ(RunDosNode("U 11"), 3);  // the file lists 10 nodes
  std::filesystem::rename(bbs.Package().Path("pcb/usernet.xxx"), bbs.Package().Path("pcb/gone"));
  EXPECT_EQ(RunDosNode("U 1"), 2);
}

}  // namespace
}  // namespace vigilor::testing
