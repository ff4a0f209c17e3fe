// The set-up check beside the wait on every tree: each row's exit code and cause, from both.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check/beside_wait.h"

namespace vigilor {
namespace {

using testing::BbsConfigText;
using testing::BbsFixture;
using testing::TreeRow;

class CheckBesideWaitTest : public ::testing::TestWithParam<TreeRow> {};

// The row's settings go into the fixture's construction, and its arrange function runs after that,
// so it changes a finished tree. The environment is a copy that arrange may add to or replace
// before both the check and the wait get it.
TEST_P(CheckBesideWaitTest, BothEndWithTheRowsExitCodeAndCause) {
  const TreeRow& row = GetParam();
  BbsFixture bbs(row.settings);
  std::vector<std::string> environment = bbs.Environment();
  row.arrange(bbs, environment);
  testing::ExpectBothEndAsTheRowSays(row, bbs, environment);
}

// Deleting a name that is not there is no error for std::filesystem::remove: it returns false,
// which is dropped here. A misspelt name would leave the tree whole. A symbolic link is removed
// itself, not its target.
void Remove(const BbsFixture& bbs, const std::string& name) {
  std::filesystem::remove(bbs.Package().Path(name));
}

// For rows whose case lies in the node number, the settings or the last member alone. The test
// calls arrange without a null test, so each row needs a function.
void Nothing(BbsFixture&, std::vector<std::string>&) {}

// A row gives its name, the arranging function, the node, the exit code and the cause, then
// settings for the fixture and a flag that only TooManyOpenFiles sets. Node 10 ends well, while
// node 11 ends with 5 both with the default settings and with 12 nodes configured, where no cause
// is given. A file of the wrong kind ends with 5 as the status file, but as Tolvane.cfg with 75,
// or 76 for a link loop.
INSTANTIATE_TEST_SUITE_P(Trees, CheckBesideWaitTest,
                         ::testing::Values(TreeRow{"GoodTree", Nothing, 3, 0, ""},
                                           TreeRow{"OneNodeRecord",
                                                   Nothing,
                                                   1,
                                                   0,
                                                   "",
                                                   {.configuredNodes = 1}},
                                           TreeRow{"NodeTen", Nothing, 10, 0, ""},
                                           TreeRow{"OptionsMissing",
                                                   [](BbsFixture& bbs, auto&) {
                                                     Remove(bbs, "Tolvane.opt");
                                                   },
                                                   3, 5,
                                                   "DIR/Tolvane.opt not found: looked for "
                                                   "DIR/Tolvane.opt and DIR/TOLVANE.OPT"},
                                           TreeRow{"OptionsOfTheWrongLength",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // One less than 285, which check_literals_test.cpp
                                                     // counts among the endings' numbers. The file is
                                                     // there, so the code is 5 as for a missing one, but
                                                     // the text is a different one.
                                                     bbs.Package().WriteOptionsOfLength(284);
                                                   },
                                                   3, 5, "Tolvane Not Configured!"},
                                           TreeRow{"TextMissing",
                                                   [](BbsFixture& bbs, auto&) {
                                                     Remove(bbs, "Tolvane.dat");
                                                   },
                                                   3, 5,
                                                   "DIR/Tolvane.dat not found: looked for "
                                                   "DIR/Tolvane.dat and DIR/TOLVANE.DAT"},
                                           TreeRow{"NodeConfigMissing",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // A missing node configuration does not end with 5
                                                     // as the other missing files do, but with 10 and a
                                                     // screen text that names no path.
                                                     Remove(bbs, "Tolvane.cfg");
                                                   },
                                                   3, 10,
                                                   "Tolvane has Not been configured!  Exiting..."},
                                           TreeRow{"NodeConfigEmpty",
                                                   [](BbsFixture& bbs, auto&) {
                                                     bbs.Package().WriteNodeConfigOfLength(0);
                                                   },
                                                   3, 10,
                                                   "Tolvane has Not been configured!  Exiting..."},
                                           TreeRow{"NodeConfigShorterThanARecord",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // Here there are bytes to read, 86 of them, and
                                                     // still the end must be that of the missing file: a
                                                     // part of a record does not count as configured.
                                                     bbs.Package().WriteNodeConfigOfLength(86);
                                                   },
                                                   3, 10,
                                                   "Tolvane has Not been configured!  Exiting..."},
                                           TreeRow{"OptionsNotConfigured",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // Only the version tag is set here, and it alone
                                                     // brings the same end as a missing Tolvane.cfg,
                                                     // although that file is left as the fixture made it.
                                                     bbs.Package().WriteOptions(
                                                         {.versionTag = "v1.1 "});
                                                   },
                                                   3, 10,
                                                   "Tolvane has Not been configured!  Exiting..."},
                                           TreeRow{"NodeNotConfigured", Nothing, 11, 5,
                                                   "Tolvane Vigilor v1.1 Utility"},
                                           TreeRow{"NodeAboveTheWatched",
                                                   Nothing,
                                                   11,
                                                   5,
                                                   "",
                                                   {.configuredNodes = 12}},
                                           TreeRow{"BbsConfigMissing",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // Only node 3's copy goes, and the row waits on node
                                                     // 3. The second spelling looked for is upper case in
                                                     // the file name alone; the directories keep theirs.
                                                     Remove(bbs, "pcb/node3/pcboard.dat");
                                                   },
                                                   3, 5,
                                                   "DIR/pcb/node3/pcboard.dat not found: looked "
                                                   "for DIR/pcb/node3/pcboard.dat and "
                                                   "DIR/pcb/node3/PCBOARD.DAT"},
                                           TreeRow{"BbsConfigOf99Lines",
                                                   [](BbsFixture& bbs, auto&) {
                                                     bbs.Package().WriteFile(
                                                         "pcb/node3/pcboard.dat",
                                                         BbsConfigText(bbs.Status().Path(), 99));
                                                   },
                                                   3, 62,
                                                   "DIR/pcb/node3/pcboard.dat ends after line 99: "
                                                   "run-time error 62"},
                                           TreeRow{"StatusFileMissing",
                                                   [](BbsFixture& bbs, auto&) {
                                                     bbs.Status().Remove();
                                                   },
                                                   3, 5,
                                                   "DIR/pcb/usernet.XXX not found: looked for "
                                                   "DIR/pcb/usernet.XXX and "
                                                   "DIR/pcb/USERNET.XXX"},
                                           TreeRow{"NodeDirOnAnUnmappedDrive",
                                                   [](BbsFixture& bbs,
                                                      std::vector<std::string>& environment) {
                                                     // Entries follow the node numbers, so node 2 gets
                                                     // the path on drive D. It is written with a small d,
                                                     // and the cause shows a capital one: the drive
                                                     // letter's case must not matter.
                                                     bbs.Package().WriteNodeConfig(
                                                         {"C:\\PCB\\NODE1", "d:\\PCB\\NODE2"});
                                                     // Maps C to the package directory and nothing else,
                                                     // which leaves D without a mapping. The entry is
                                                     // added to the fixture's own variables, not put in
                                                     // their place.
                                                     environment.push_back("TOLVANE_DRIVES=C=" +
                                                                           bbs.Package().Dir());
                                                   },
                                                   2, 5,
                                                   "D:\\PCB\\NODE2\\PCBOARD.DAT not found: drive "
                                                   "D: is not mapped"},
                                           TreeRow{"StatusFileTooShortForTheNode",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // The cut file can still be opened, so this is not a
                                                     // "not found" case: both must end with 10 and the
                                                     // text of a wait that ran out of time.
                                                     bbs.Status().Truncate(20);
                                                   },
                                                   3, 10,
                                                   "Max time limit reached.  Aborting wait."},
                                           TreeRow{"StatusFileTooShortForItsHeader",
                                                   [](BbsFixture& bbs, auto&) {
                                                     bbs.Status().Truncate(5);
                                                   },
                                                   3, 10,
                                                   "Max time limit reached.  Aborting wait."},
                                           TreeRow{"StatusFileEmpty",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // The edge of the three lengths 20, 5 and 0: a
                                                     // status file with nothing in it ends like the two
                                                     // short ones, not like a missing one, which gives 5.
                                                     bbs.Status().Truncate(0);
                                                   },
                                                   3, 10,
                                                   "Max time limit reached.  Aborting wait."},
                                           TreeRow{"NodeConfigALinkLoop",
                                                   [](BbsFixture& bbs, auto&) {
                                                     // The name must be free first, since create_symlink
                                                     // fails on a path that exists.
                                                     Remove(bbs, "Tolvane.cfg");
                                                     // A relative target is resolved from the link's own
                                                     // directory, so the link leads to itself and opening
                                                     // it gives ELOOP.
                                                     std::filesystem::create_symlink(
                                                         "Tolvane.cfg",
                                                         bbs.Package().Path("Tolvane.cfg"));
                                                   },
                                                   3, 76,
                                                   "open DIR/Tolvane.cfg: Too many levels of "
                                                   "symbolic links (ELOOP): run-time error "
                                                   "76"},
                                           TreeRow{"NodeConfigADanglingLink",
                                                   [](BbsFixture& bbs, auto&) {
                                                     Remove(bbs, "Tolvane.cfg");
                                                     // Nothing in this row makes elsewhere.cfg, so the
                                                     // link's target is missing. That does not count as a
                                                     // missing Tolvane.cfg, which ends with 10: the link
                                                     // itself is found and gives 75.
                                                     std::filesystem::create_symlink(
                                                         "elsewhere.cfg",
                                                         bbs.Package().Path("Tolvane.cfg"));
                                                   },
                                                   3, 75,
                                                   "DIR/Tolvane.cfg is a symbolic link: run-time "
                                                   "error 75"},
                                           TreeRow{"NodeConfigALinkIntoAMissingDirectory",
                                                   [](BbsFixture& bbs, auto&) {
                                                     Remove(bbs, "Tolvane.cfg");
                                                     // Here even the target's directory is absent. A
                                                     // plain open gives ENOENT for this as for the
                                                     // dangling link above, and both rows expect the same
                                                     // end.
                                                     std::filesystem::create_symlink(
                                                         "gone/Tolvane.cfg",
                                                         bbs.Package().Path("Tolvane.cfg"));
                                                   },
                                                   3, 75,
                                                   "DIR/Tolvane.cfg is a symbolic link: run-time "
                                                   "error 75"},
                                           TreeRow{"PackageDriveTooLongToLookAt",
                [](BbsFixture& bbs, std::vector<std::string>& environment) {
                  std::string directory = bbs.Package().Dir();
                  // Seventeen parts of 251 characters, slash included, add 4267 to the path, past
                  // Linux's limit of 4096 for a whole path. Each part stays within the 255 allowed
                  // for one name, so it is the total length that gives ENAMETOOLONG. None of these
                  // directories has to exist.
                  for (int part = 0; part < 17; ++part) directory += "/" + std::string(250, 'x');
                  // Replaces the whole environment: the package is now C:\TOLVANE on a drive C
                  // mapped to the long path. The fixture's own files are not reached, and the
                  // cause starts with the DOS name.
                  environment = {"TOLVANE=C:\\TOLVANE", "TOLVANE_DRIVES=C=" + directory};
                },
                3, 5,
                "C:\\TOLVANE\\Tolvane.opt not found: list DIR/xxx[...]: File name too long "
                "(ENAMETOOLONG)"},
        TreeRow{"StatusFileADirectory",
                                                   [](BbsFixture& bbs, auto&) {
                                                     bbs.Status().Remove();
                                                     std::filesystem::create_directory(
                                                         bbs.Status().Path());
                                                   },
                                                   3, 5,
                                                   "DIR/pcb/usernet.XXX not found: "
                                                   "DIR/pcb/usernet.xxx is a directory"},
                                           TreeRow{"StatusFileAFifo",
                [](BbsFixture& bbs, auto&) {
                  bbs.Status().Remove();
                  // A plain open of a FIFO for reading blocks until a writer comes, and there is
                  // none here: the check and the wait have to tell its kind without hanging.
                  // ASSERT_EQ may stand here because the lambda returns void; on failure it leaves
                  // only the lambda.
                  ASSERT_EQ(mkfifo(bbs.Status().Path().c_str(), 0644), 0);
                },
                3, 5, "DIR/pcb/usernet.XXX not found: DIR/pcb/usernet.xxx is a FIFO"},
        TreeRow{"StatusFileADevice",
                [](BbsFixture& bbs, auto&) {
                  bbs.Status().Remove();
                  // A link to /dev/null gives a device without the root rights that making a
                  // device node takes. The cause says device and not symbolic link, so the link is
                  // followed to its target.
                  std::filesystem::create_symlink("/dev/null", bbs.Status().Path());
                },
                3, 5, "DIR/pcb/usernet.XXX not found: DIR/pcb/usernet.xxx is a device"},
        TreeRow{"NodeConfigAFifo",
                [](BbsFixture& bbs, auto&) {
                  Remove(bbs, "Tolvane.cfg");
                  // At Tolvane.cfg a FIFO or, in the last row, a directory is a run-time error
                  // with 75, not a "not found" with 5.
                  ASSERT_EQ(mkfifo(bbs.Package().Path("Tolvane.cfg").c_str(), 0644), 0);
                },
                3, 75, "DIR/Tolvane.cfg is a FIFO: run-time error 75"},
        TreeRow{"TooManyOpenFiles", Nothing, 3, 5,
                "DIR/Tolvane.opt not found: open DIR/Tolvane.opt: Too many open files (EMFILE)",
                {},
                true},
        TreeRow{"NodeConfigADirectory",
                                                   [](BbsFixture& bbs, auto&) {
                                                     Remove(bbs, "Tolvane.cfg");
                                                     std::filesystem::create_directory(
                                                         bbs.Package().Path("Tolvane.cfg"));
                                                   },
                                                   3, 75,
                                                   "DIR/Tolvane.cfg is a directory: run-time error "
                                                   "75"}));

}  // namespace
}  // namespace vigilor
