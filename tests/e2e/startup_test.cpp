// The built program's start-up paths on fixture package trees, in plain mode: standard output
// is a pipe, so the final screen arrives as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/package_fixture.h"
#include "support/run_binary.h"

namespace vigilor {
namespace {

using testing::ImageOf;
using testing::LinesOf;
using testing::OptionsFields;
using testing::PackageFixture;
using testing::RunBinary;
using testing::RunResult;
using testing::TreeImage;
using testing::VigilorRun;

using Lines = std::vector<std::string>;

// The whole screen for exit code 10, shared by the tests with a missing or short Tolvane.cfg and
// those with a wrong version tag. The output alone therefore does not tell which check stopped the
// run.
const Lines kNotConfigured = {"Tolvane v.1.0", "Tolvane has Not been configured!  Exiting..."};

// Keeps the package files and the working directory in two separate trees, so that a test can tell
// files found through TOLVANE or PATH from files found in the working directory. Both trees start
// without package files, and each test writes what its run needs to get as far as the check in
// question.
class StartupTest : public ::testing::Test {
 protected:
  // Runs vigilor in the tree's "cwd" directory with the given environment.
  RunResult Run(std::vector<std::string> arguments, std::vector<std::string> environment) {
    return RunBinary(VigilorRun(std::move(arguments), std::move(environment), cwd));
  }
  // TOLVANE is the only variable passed, so PATH plays no part in finding the package.
  RunResult RunWithTolvane(std::vector<std::string> arguments) {
    return Run(std::move(arguments), {"TOLVANE=" + package.Dir()});
  }

  PackageFixture package;
  PackageFixture workingTree;
  // Initialised from workingTree, so it must stay declared after it.
  std::string cwd = workingTree.Dir();
};

TEST_F(StartupTest, MissingOptionsFileIsReportedWithExitCode5) {
  const RunResult named = RunWithTolvane({"/WaitDown:1:10"});
  EXPECT_EQ(named.exitCode, 5);
  EXPECT_EQ(LinesOf(named.out),
            (Lines{"  *** Tolvane v1.0 ***", "  " + package.Dir() + "/Tolvane.opt not found!",
                   "  Exiting..."}));
  // Standard error lists both spellings that were tried, the mixed-case one first, while the
  // screen shows only one.
  EXPECT_EQ(named.err, "vigilor: " + package.Dir() + "/Tolvane.opt not found: looked for " +
                           package.Dir() + "/Tolvane.opt and " + package.Dir() + "/TOLVANE.OPT\n");

  // Without TOLVANE and PATH the files are looked for in the working directory.
  const RunResult bare = Run({"/WaitDown:1:10"}, {});
  EXPECT_EQ(bare.exitCode, 5);
  // With no directory known, the name is shown without a path.
  EXPECT_EQ(LinesOf(bare.out),
            (Lines{"  *** Tolvane v1.0 ***", "  Tolvane.opt not found!", "  Exiting..."}));
}

// A name from the environment or from Tolvane.cfg that holds a newline or an escape is quoted
// on standard error: it forges no line and acts on no terminal. The screen's cells keep it.
TEST_F(StartupTest, AMissingFilesNameIsOneQuotedLineOnStandardError) {
  const RunResult tolvane = Run({"/WaitDown:1:10"}, {"TOLVANE=/x\nvigilor: \x1b[5m"});
  EXPECT_EQ(tolvane.exitCode, 5);
  EXPECT_EQ(tolvane.err,
            "vigilor: $'/x\\nvigilor: \\e[5m/Tolvane.opt' not found: looked for "
            "$'/x\\nvigilor: \\e[5m/Tolvane.opt' and $'/x\\nvigilor: \\e[5m/TOLVANE.OPT'\n");

  package.WriteOptions();
  package.WriteShippedText();
  const std::string nodeDir = package.Dir() + "/no\nde1";
  package.WriteNodeConfig({nodeDir});
  const RunResult nodeDirRun = RunWithTolvane({"/WaitDown:1:10"});
  EXPECT_EQ(nodeDirRun.exitCode, 5);
  const std::string quoted = "$'" + package.Dir() + "/no\\nde1/";
  EXPECT_EQ(nodeDirRun.err, "vigilor: " + quoted + "pcboard.dat' not found: looked for " + quoted +
                                "pcboard.dat' and " + quoted + "PCBOARD.DAT'\n");
}

TEST_F(StartupTest, OptionsFileOfTheWrongLengthIsNotConfiguredWithExitCode5) {
  package.WriteShippedText();
  package.WriteNodeConfig({"C:\\PCB"});
  // One byte below and one above the right length of 285, so a test for a minimum length alone
  // would not pass. The other files are in place, which leaves the length as the only fault.
  for (const int length : {284, 286}) {
    package.WriteOptionsOfLength(length);
    const RunResult result = RunWithTolvane({"/WaitDown:1:10"});
    EXPECT_EQ(result.exitCode, 5) << length;
    EXPECT_EQ(LinesOf(result.out),
              (Lines{"  *** Tolvane v1.0 ***", " Tolvane Not Configured!", "  Exiting..."}));
  }
}

TEST_F(StartupTest, MissingTextFileIsReportedWithExitCode5) {
  package.WriteOptions();
  package.WriteNodeConfig({"C:\\PCB"});
  const RunResult named = RunWithTolvane({"/WaitDown:1:10"});
  EXPECT_EQ(named.exitCode, 5);
  EXPECT_EQ(LinesOf(named.out),
            (Lines{"Tolvane Text File Not Found!", "File name : " + package.Dir() + "/Tolvane.dat",
                   "Exiting"}));

  // Gets the second run past the options check, which would otherwise end it with "Tolvane.opt not
  // found!" before the text file is looked for.
  workingTree.WriteOptions();
  const RunResult bare = Run({"/WaitDown:1:10"}, {});
  EXPECT_EQ(bare.exitCode, 5);
  EXPECT_EQ(LinesOf(bare.out),
            (Lines{"Tolvane Text File Not Found!", "File name : Tolvane.dat", "Exiting"}));
}

TEST_F(StartupTest, MissingNodeConfigurationIsCreatedEmptyAndNotConfigured) {
  package.WriteOptions();
  package.WriteShippedText();
  const RunResult result = RunWithTolvane({"/WaitDown:1:10"});
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(LinesOf(result.out), kNotConfigured);
  // Stops the test here if there is no file, as the next line reads it.
  ASSERT_TRUE(package.Exists("Tolvane.cfg"));
  // The start creates the file with no records in it, unlike --check, which leaves a missing one
  // missing.
  EXPECT_EQ(package.ReadFile("Tolvane.cfg"), "");
}

TEST_F(StartupTest, ShortNodeConfigurationOrWrongVersionTagIsNotConfigured) {
  package.WriteShippedText();
  package.WriteOptions();
  package.WriteNodeConfigOfLength(86);
  // 86 bytes is one short of a single record: 10 records take 870 bytes, so each has 87.
  const RunResult shortConfig = RunWithTolvane({"/WaitDown:1:10"});
  EXPECT_EQ(shortConfig.exitCode, 10);
  EXPECT_EQ(LinesOf(shortConfig.out), kNotConfigured);

  package.WriteNodeConfig({"C:\\PCB"});
  package.WriteOptions({.versionTag = "v1.0x"});
  // The node configuration now has a record, so only the tag is left to fail. It differs from the
  // right "v1.0 " in its last character alone, which shows that the trailing space is compared
  // too.
  const RunResult wrongTag = RunWithTolvane({"/WaitDown:1:10"});
  EXPECT_EQ(wrongTag.exitCode, 10);
  EXPECT_EQ(LinesOf(wrongTag.out), kNotConfigured);
}

// The package directory shows in the report of a missing text file.
TEST_F(StartupTest, TolvaneNamesTheDirectoryAsDosOrHostPathWithNsAnywhere) {
  // Stands for drive T: through TOLVANE_DRIVES. Both package directories get an options file but
  // no text file, so each run gets as far as the report that prints the directory.
  const std::string drive = package.MakeDirectory("drive");
  package.WriteOptions({}, "drive/pkg/tolvane.OPT");
  package.WriteOptions({}, "host/Tolvane.opt");
  struct Case {
    std::string tolvane;
    // The directory as the report prints it, with its closing separator.
    std::string packageDir;
  };
  const Case cases[] = {
      {"t:\\pkg", "T:\\PKG\\"},
      {"NS;t:\\pkg\\", "T:\\PKG\\"},
      {package.Path("host") + ";ns", package.Path("host") + "/"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.tolvane);
    const RunResult result =
        Run({"/WaitDown:1:10"}, {"TOLVANE=" + row.tolvane, "TOLVANE_DRIVES=T=" + drive});
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(LinesOf(result.out),
              (Lines{"Tolvane Text File Not Found!",
                     "File name : " + row.packageDir + "Tolvane.dat", "Exiting"}));
  }
  // Neither is a directory in a fourth field, nor one under a name of another case: names of
  // variables are exact here.
  for (const std::string& entry :
       {"TOLVANE=NS;NS;NS;" + package.Path("host"), "tolvane=" + package.Path("host")}) {
    SCOPED_TRACE(entry);
    // The host directory does hold an options file, so reporting the bare name as not found proves
    // that the entry was not used.
    const RunResult notTaken = Run({}, {entry});
    EXPECT_EQ(LinesOf(notTaken.out),
              (Lines{"  *** Tolvane v1.0 ***", "  Tolvane.opt not found!", "  Exiting..."}));
  }
}

TEST_F(StartupTest, PathFindsTheDirectoryHoldingTolvaneExeAndDat) {
  package.WriteExe("only-exe/Tolvane.exe");
  package.WriteExe("both/TOLVANE.EXE");
  package.WriteText({}, "both/tolvane.dat");
  // The first directory on PATH has the program but no text file and must be passed over for the
  // second, which has both, under names of other cases. No options file exists, so the error
  // message reveals which directory was chosen.
  const RunResult result =
      Run({"/WaitDown:1:10"}, {"PATH=" + package.Path("only-exe") + ":" + package.Path("both")});
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(LinesOf(result.out),
            (Lines{"  *** Tolvane v1.0 ***",
                   "  " + package.Path("both") + "/Tolvane.opt not found!", "  Exiting..."}));
}

TEST_F(StartupTest, NamesAreFoundWhateverTheirCaseOnDisk) {
  package.WriteOptions({.versionTag = "v1.1 "}, "TOLVANE.OPT");
  package.WriteShippedText("tolvane.dat");
  package.WriteNodeConfig({"C:\\PCB"}, "ToLvAnE.CfG");
  const TreeImage before = ImageOf(package);
  const RunResult result = RunWithTolvane({"/WaitDown:1:10"});
  // All three files were read: the version tag is what stops the run.
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(LinesOf(result.out), kNotConfigured);
  // The decisive test for Tolvane.cfg: had its odd spelling not been found, the run would have
  // created a second file and still ended with 10 and the same screen.
  EXPECT_EQ(ImageOf(package), before);
}

// The usage screen waits in real time before the run ends.
class StartupRealTimeTest : public StartupTest {};

// Only a missing Tolvane.cfg is made, and only in the package directory: a link there that
// leads nowhere is an open that fails, and what it names is not made; a link to a file is read.
// Real time: the error boxes' pauses.
TEST_F(StartupRealTimeTest, NodeConfigurationIsNeverCreatedThroughALink) {
  package.WriteOptions();
  package.WriteShippedText();
  const std::string link = package.Path("Tolvane.cfg");
  std::filesystem::create_symlink(workingTree.Path("made.cfg"), link);
  // The working tree is drive C, so that the error's log lands in its root, not the host's.
  const RunResult dangling = Run(
      {"/WaitDown:1:10"}, {"TOLVANE=" + package.Dir(), "TOLVANE_DRIVES=C=" + workingTree.Dir()});
  EXPECT_EQ(dangling.exitCode, 75);
  EXPECT_NE(dangling.out.find("Path/file access error opening:"), std::string::npos)
      << dangling.out;
  EXPECT_EQ(dangling.err, "vigilor: " + link +
                              " is a symbolic link: run-time error 75: logged in " +
                              workingTree.Path("TOLVANE.ERR") + "\n");
  EXPECT_FALSE(workingTree.Exists("made.cfg"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));

  workingTree.WriteFile("made.cfg", "");
  const RunResult linked = RunWithTolvane({"/WaitDown:1:10"});
  EXPECT_EQ(linked.exitCode, 10);
  EXPECT_EQ(LinesOf(linked.out), kNotConfigured);
  EXPECT_TRUE(std::filesystem::is_symlink(link));

  std::filesystem::remove(link);
  std::filesystem::create_symlink("Tolvane.cfg", link);
  EXPECT_EQ(
      Run({"/WaitDown:1:10"}, {"TOLVANE=" + package.Dir(), "TOLVANE_DRIVES=C=" + workingTree.Dir()})
          .exitCode,
      76);
}

// The usage screen follows every start-up check; the package files are only read on the way.
TEST_F(StartupRealTimeTest, UsageScreenForATailWithoutCommandWordOrAnEmptyTail) {
  package.WriteConfiguredPackage();
  const TreeImage before = ImageOf(package);
  // An argument that is no command and no arguments at all must give the same screen and exit
  // code.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/HELP"}, std::vector<std::string>{}}) {
    const RunResult result = RunWithTolvane(arguments);
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(" Tolvane Vigilor v1.1 Utility "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Command Line Syntax:"), std::string::npos);
    EXPECT_NE(result.out.find("Vigilor /WaitDown:NodeNumber:MaxTimeToWait"), std::string::npos);
    EXPECT_NE(result.out.find("Vigilor /WaitUp:NodeNumber:MaxTimeToWait"), std::string::npos);
    // Spelt this way on purpose: a test that text is absent would pass unnoticed with any other
    // spelling.
    EXPECT_EQ(result.out.find("Initalizing..."), std::string::npos);
    EXPECT_EQ(result.out.find("Press a key"), std::string::npos);
  }
  EXPECT_EQ(ImageOf(package), before);
  // The package tree is compared above; this shows that the runs left nothing in the working
  // directory either.
  EXPECT_TRUE(std::filesystem::is_empty(cwd));
}

}  // namespace
}  // namespace vigilor
