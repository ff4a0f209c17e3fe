#include "control/main_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_program.h"
#include "support/package_fixture.h"
#include "support/screen_text.h"

namespace vigilor {
namespace {

using testing::FakeProgram;
using testing::PackageFixture;
using testing::RowText;

std::string WithoutTrailingBlanks(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Without file sharing, the run must not end with 0: a batch file would take that for success.
TEST(CheckFileSharing, MissingSharingEndsWithItsMessageAndExitCode5) {
  FakeProgram program{{}};
  const auto exitCode = program.ExitCodeOf([&] { CheckFileSharing(program.state, false, false); });
  EXPECT_EQ(exitCode, 5);
  EXPECT_EQ(WithoutTrailingBlanks(RowText(program.Screen(), 1)),
            "DOS Share / Novell not detected.  See Tolvane.doc for information.");
  ASSERT_EQ(program.host.Tones().size(), 1u);
  EXPECT_EQ(program.host.Tones()[0].frequency, 1000);
  EXPECT_NEAR(program.host.Tones()[0].seconds, 0.0549254, 1e-6);  // one tick
}

TEST(CheckFileSharing, SharingShellOrWaiverLetsTheStartGoOn) {
  struct Case {
    bool share;
    bool netWare;
    bool noShare;
  };
  for (const Case row :
       {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
    FakeProgram program{{}};
    program.state.NoShareFlag = row.noShare;
    EXPECT_EQ(program.ExitCodeOf([&] { CheckFileSharing(program.state, row.share, row.netWare); }),
              std::nullopt);
    EXPECT_TRUE(program.host.Tones().empty());
  }
}

TEST(MainSequence, HandsTheParsedCommandToTheWait) {
  PackageFixture package;
  package.WriteConfiguredPackage();
  FakeProgram program({"TOLVANE=" + package.Dir()}, {"/waitup:3.5:60.25"});
  const ProgramEnd outcome = RunProgram(program.state);
  // The package has one node: the wait names why it showed the usage window.
  EXPECT_EQ(outcome.diagnostic,
            "vigilor: node 4 is not configured: Tolvane.cfg holds 1 node record");
  EXPECT_EQ(program.state.NodeNumber, 4);
  EXPECT_EQ(program.state.MaxTimeToWait, 60.25f);
  EXPECT_EQ(program.state.PackageDir, testing::AsDirectory(package.Dir()));
}

// Row 1 of the screen at each tone the program starts.
class RowOneHost : public testing::FakeHost {
 public:
  void StartTone(int frequency, double seconds) override {
    if (screen != nullptr) shownRows.push_back(RowText(*screen, 1));
    FakeHost::StartTone(frequency, seconds);
  }
  const ScreenBuffer* screen = nullptr;
  std::vector<std::string> shownRows;
};

// "Initalizing..." is the program's own spelling, on row 1 from the cleared screen's corner.
// Without a command tail nothing clears it before the configuration check, whose attention
// tone (for a package not configured) is heard while it is still there; with a tail the screen
// is cleared first.
TEST(MainSequence, StartsWithTheInitalizingLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string rowOneAtTheTone;
  };
  for (const Case& row : {Case{{}, "Initalizing..." + std::string(66, ' ')},
                          Case{{"/WaitDown:1:10"}, std::string(80, ' ')}}) {
    SCOPED_TRACE(row.arguments.empty() ? "no tail" : row.arguments[0]);
    PackageFixture package;
    package.WriteConfiguredPackage({.soundEnabled = true});
    package.WriteNodeConfigOfLength(0);
    testing::BasicFakeProgram<RowOneHost> program({"TOLVANE=" + package.Dir()}, row.arguments);
    program.host.screen = &program.services.screen;
    EXPECT_EQ(RunProgram(program.state).exitCode, 10);
    ASSERT_FALSE(program.host.shownRows.empty());
    EXPECT_EQ(program.host.shownRows.front(), row.rowOneAtTheTone);
  }
}

// Only a run without a command tail shows the mouse pointer; with a tail the screen is cleared
// instead, and every later show follows a hide.
TEST(MainSequence, PointerShownOnlyForAnEmptyTail) {
  struct Case {
    std::vector<std::string> arguments;
    bool pointerVisible;
  };
  for (const Case& row : {Case{{}, true}, Case{{"/HELP"}, false}}) {
    PackageFixture package;
    package.WriteConfiguredPackage();
    FakeProgram program({"TOLVANE=" + package.Dir()}, row.arguments);
    EXPECT_EQ(RunProgram(program.state).exitCode, 5);
    EXPECT_EQ(program.state.mouse.PointerVisible(), row.pointerVisible);
  }
}

}  // namespace
}  // namespace vigilor
