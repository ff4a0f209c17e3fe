// End to end: the built program finds its package and the BBS files through host paths (names
// that start with "/") in TOLVANE, PATH, Tolvane.cfg and line 41 of PCBOARD.DAT, from wherever
// it is started, and however long those paths are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/wait_e2e.h"

namespace vigilor::testing {
namespace {

// Node 1 stays up (entering a message), so a wait of one step for it to go down runs out (exit code
// 10) after every file was found and the status file was read.
void ExpectWaitRunsOut(const RunOptions& options) {
  const RunResult result = RunBinary(options);
  EXPECT_EQ(result.exitCode, 10) << result.out << result.err;
  EXPECT_NE(result.out.find("Entering a Message"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Max time limit reached."), std::string::npos);
}

// The usual place: a node directory inside the mapped drive C. The host paths must not be taken
// as paths on drive C.
TEST(HostPathsRealTimeEndToEndTest, FromANodeDirectoryInsideAMappedDrive) {
  BbsFixture bbs;
  bbs.Status().SetNode(1, true, 'E');
  bbs.Package().WriteExe();
  const std::string drives = "TOLVANE_DRIVES=C=" + bbs.Package().Dir();
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{"TOLVANE=" + bbs.Package().Dir(), drives},
        std::vector<std::string>{"PATH=/nowhere:" + bbs.Package().Dir(), drives}}) {
    SCOPED_TRACE(environment.front());
    RunOptions options = WaitRun(bbs, "/WaitDown:1:1");
    options.environment = environment;
    options.workingDirectory = bbs.NodeDir(1);
    ExpectWaitRunsOut(options);
  }
}

// The 79-character limit of DOS names does not cut a host path of the package directory.
TEST(HostPathsRealTimeEndToEndTest, APackageDirectoryOf150Characters) {
  PackageFixture tree;
  const std::string relative = std::string(150 - tree.Dir().size() - 1, 'p');
  const std::string directory = tree.MakeDirectory(relative);
  ASSERT_EQ(directory.size(), 150u);
  // Node directories are short: a record of Tolvane.cfg holds no more.
  const std::string nodeDir = tree.Path("node1");
  NodeStatusFile status(tree.Path("usernet.xxx"), 10, 128);
  status.SetNode(1, true, 'E');
  tree.WriteFile("node1/pcboard.dat", BbsConfigText(status.Path()));
  tree.WriteConfiguredPackage({}, {nodeDir}, relative);
  tree.WriteExe(relative + "/Tolvane.exe");
  for (const std::string& variable : {"TOLVANE=" + directory, "PATH=/nowhere:" + directory}) {
    SCOPED_TRACE(variable);
    ExpectWaitRunsOut(VigilorRun({"/WaitDown:1:1"}, {variable}, tree.Dir()));
  }
}

}  // namespace
}  // namespace vigilor::testing
