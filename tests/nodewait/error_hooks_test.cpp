// What the operations set up for the error handler: which unit's instance takes their errors
// (seen at each tone they play: the unit the operation belongs to once that unit is installed,
// else the caller's), and the file code that names the failing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/options_file.h"
#include "errors/error_handler.h"
#include "nodewait/node_wait.h"
#include "prompt/usage_screen.h"
#include "state/program_state.h"
#include "support/bbs_fixture.h"
#include "support/fake_host.h"

namespace vigilor::testing {
namespace {

class ToneUnitHost : public FakeHost {
 public:
  void StartTone(int frequency, double seconds) override {
    units.push_back(state->errors.activeUnit);
    FakeHost::StartTone(frequency, seconds);
  }
  const ProgramState* state = nullptr;
  std::vector<ErrorUnit> units;
};

struct RoutedRun {
  explicit RoutedRun(std::vector<std::string> environment)
      : services(host, vigilor::Environment(std::move(environment)), {}), state(services) {
    host.state = &state;
    InstallErrorHandler(state, ErrorUnit::StartUp);
  }
  template <class Step>
  void RunToEnd(Step&& step) {
    try {
      step();
    } catch (const ProgramExit&) {
    }
  }
  ToneUnitHost host;
  RunTimeServices services;
  ProgramState state;
};

TEST(UnitRoutingTest, OptionsLoadedByTheConfigurationCheckBelongToTheStartUpUnit) {
  PackageFixture package;
  package.WriteNodeConfig({"C:\\PCB\\NODE1"});
  RoutedRun run({"TOLVANE=" + package.Dir()});
  // The options file is missing: the report's tone sounds inside LoadOptions.
  run.RunToEnd([&] { CheckConfiguration(run.state); });
  EXPECT_EQ(run.host.units, std::vector<ErrorUnit>{ErrorUnit::StartUp});
  EXPECT_EQ(run.state.errors.LocationCode, 1);
}

TEST(UnitRoutingTest, AttentionToneTakesTheCallersUnitUntilAWaitStarted) {
  RoutedRun run({});
  run.state.SoundEnabled = true;
  run.RunToEnd([&] { ShowUsage(run.state); });
  InstallErrorHandler(run.state, ErrorUnit::Wait);
  run.RunToEnd([&] { ShowUsage(run.state); });
  EXPECT_EQ(run.host.units, (std::vector<ErrorUnit>{ErrorUnit::Configuration, ErrorUnit::Wait}));
}

TEST(UnitRoutingTest, WaitOperationsBelongToTheWaitUnit) {
  BbsFixture bbs;
  std::filesystem::remove(bbs.NodeDir(1) + "/pcboard.dat");
  RoutedRun run(bbs.Environment());
  InstallErrorHandler(run.state, ErrorUnit::Configuration);
  run.state.NodeNumber = 1;
  run.state.MaxTimeToWait = 10;
  // The missing-file report of the wait sounds its tone.
  run.RunToEnd([&] { WaitForNode(run.state, WaitModeOf(WaitDirection::Down)); });
  EXPECT_EQ(run.host.units, std::vector<ErrorUnit>{ErrorUnit::Wait});
  EXPECT_EQ(run.state.errors.FileCode, FileCodes::NodeConfig);
}

TEST(ErrorHooksTest, ShortBbsConfigFileIsReportedUnderItsOwnFileCode) {
  BbsFixture bbs;
  bbs.Package().WriteFile("pcb/node1/pcboard.dat", BbsConfigText(bbs.Status().Path(), 99));
  RoutedRun run(bbs.Environment());
  InstallErrorHandler(run.state, ErrorUnit::Configuration);
  run.state.errors.LocationCode = 1;
  run.state.NodeNumber = 1;
  run.state.MaxTimeToWait = 10;
  int exitCode = -1;
  try {
    WaitForNode(run.state, WaitModeOf(WaitDirection::Down));
  } catch (const ProgramExit& exit) {
    exitCode = exit.ExitCode();
  }
  EXPECT_EQ(exitCode, 62);
  EXPECT_EQ(run.state.errors.FileCode, FileCodes::BbsConfig);
  EXPECT_EQ(ReportFileName(run.state),
            testing::AsShown(testing::AsDirectory(bbs.NodeDir(1)) + "pcboard.dat"));
  const std::string log = bbs.Package().ReadFile("pcb/node1/TOLVANE.ERR");
  EXPECT_NE(log.find("\r\nMisc Error =  62\r\n  Error Code 0:1\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace vigilor::testing
