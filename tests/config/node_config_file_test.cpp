#include "config/node_config_file.h"

#include <gtest/gtest.h>

#include <string>

#include "config/options_file.h"
#include "dos/clock.h"
#include "support/fake_program.h"
#include "support/package_fixture.h"
#include "support/screen_text.h"

namespace vigilor {
namespace {

using testing::CellsText;
using testing::FakeProgram;
using testing::PackageFixture;
using testing::ScreenRowsText;

TEST(ConfiguredNodeCount, LengthOver87RoundedToNearest) {
  struct Case {
    std::int32_t length;
    std::int32_t nodes;
  };
  for (const Case row : {Case{0, 0}, Case{43, 0}, Case{44, 1}, Case{87, 1}, Case{130, 1},
                         Case{131, 2}, Case{217, 2}, Case{218, 3}, Case{870, 10}}) {
    EXPECT_EQ(ConfiguredNodeCount(row.length), row.nodes) << row.length;
  }
}

class NodeConfigFileTest : public ::testing::Test {
 protected:
  NodeConfigFileTest() { package.WriteOptions({.soundEnabled = false}); }
  FakeProgram Program() const { return FakeProgram({"TOLVANE=" + package.Dir()}); }
  PackageFixture package;
};

TEST_F(NodeConfigFileTest, CheckCreatesAMissingFileEmptyAndEndsNotConfigured) {
  FakeProgram program = Program();
  EXPECT_EQ(program.ExitCodeOf([&] { CheckNodeConfiguration(program.state); }), 10);
  EXPECT_TRUE(package.Exists("Tolvane.cfg"));
  EXPECT_EQ(package.ReadFile("Tolvane.cfg"), "");
  EXPECT_EQ(program.state.errors.FileCode, 4);
  EXPECT_EQ(program.state.errors.activeUnit, ErrorUnit::Configuration);
  // The sound flag is clear in these options, so the report is silent.
  EXPECT_TRUE(program.host.Tones().empty());
}

TEST_F(NodeConfigFileTest, CheckNeedsOneWholeRecord) {
  for (const int length : {86, 87, 130}) {
    SCOPED_TRACE(length);
    package.WriteNodeConfigOfLength(length);
    FakeProgram program = Program();
    const auto exitCode = program.ExitCodeOf([&] { CheckNodeConfiguration(program.state); });
    EXPECT_EQ(exitCode, length < 87 ? std::optional<int>(10) : std::nullopt);
    EXPECT_EQ(program.services.files.IsOpen(8), false);
    EXPECT_EQ(package.ReadFile("Tolvane.cfg").size(), static_cast<std::size_t>(length));
  }
}

// With sound on, the not-configured report is preceded by the attention tone: half a tick at
// the options' frequency.
TEST_F(NodeConfigFileTest, NotConfiguredReportSoundsTheAttentionTone) {
  package.WriteOptions({.toneFrequency = 660, .soundEnabled = true});
  package.WriteNodeConfigOfLength(0);
  FakeProgram program = Program();
  EXPECT_EQ(program.ExitCodeOf([&] { CheckNodeConfiguration(program.state); }), 10);
  ASSERT_EQ(program.host.Tones().size(), 1u);
  EXPECT_EQ(program.host.Tones()[0].frequency, 660);
  EXPECT_NEAR(program.host.Tones()[0].seconds, 0.0274627, 1e-6);
}

TEST_F(NodeConfigFileTest, MissingWindowShowsTheTextSlotsUntilThePromptEnds) {
  // 20-character texts start in column 30 of an interior of columns 10-70.
  package.WriteText({{211, "Heading of nineteen"},
                     {212, "First line of twenty"},
                     {213, "Second line of twent"},
                     {214, "Third line of twenty"},
                     {49, "Hint line for twenty"}});
  FakeProgram program = Program();
  std::vector<std::string> during;
  program.host.ScheduleAction(program.host.Now() + 1,
                              [&] { during = ScreenRowsText(program.Screen()); });
  const std::vector<std::string> before = ScreenRowsText(program.Screen());
  ConfigMissingWindow(program.state);

  ASSERT_EQ(during.size(), 25u);
  // Interior rows 9-16 are screen rows 9-16 below the top frame line on row 8.
  EXPECT_EQ(during[8 - 1].substr(29, 20), "Heading of nineteen ");
  EXPECT_EQ(during[8 - 1][8], '\xDA');
  EXPECT_EQ(during[10 - 1].substr(29, 20), "First line of twenty");
  EXPECT_EQ(during[11 - 1].substr(29, 20), "Second line of twent");
  EXPECT_EQ(during[12 - 1].substr(29, 20), "Third line of twenty");
  // The separator is whole on interior row 7, joined to the frame at both ends.
  EXPECT_EQ(during[15 - 1].substr(8, 63), testing::FrameLine('\xC3', 61, '\xC4', '\xB4'));
  // The hint on the last interior row scrolls nothing: the rows between stay blank and the
  // frame is unbroken down to its bottom line.
  EXPECT_EQ(during[16 - 1].substr(8, 63),
            testing::FrameLine('\xB3', 61, ' ', '\xB3').replace(21, 20, "Hint line for twenty"));
  for (const int row : {9, 13, 14}) {
    EXPECT_EQ(during[row - 1].substr(8, 63), testing::FrameLine('\xB3', 61, ' ', '\xB3')) << row;
  }
  EXPECT_EQ(during[17 - 1].substr(8, 63), testing::FrameLine('\xC0', 61, '\xC4', '\xD9'));
  EXPECT_NE(during[25 - 1].find("Press a key to continue"), std::string::npos);
  // The window is closed again after the prompt, apart from the blanked prompt line.
  const std::vector<std::string> after = ScreenRowsText(program.Screen());
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(after[row - 1], before[row - 1]) << row;
  EXPECT_EQ(program.state.errors.LocationCode, 5);
  EXPECT_EQ(program.state.errors.FileCode, 1);
}

TEST_F(NodeConfigFileTest, MissingWindowWithoutTextFileEndsWithExitCode5) {
  FakeProgram program = Program();
  EXPECT_EQ(program.ExitCodeOf([&] { ConfigMissingWindow(program.state); }), 5);
  EXPECT_EQ(CellsText(program.Screen(), 1, 1, 28), "Tolvane Text File Not Found!");
}

}  // namespace
}  // namespace vigilor
