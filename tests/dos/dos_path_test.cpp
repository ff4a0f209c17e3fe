#include "dos/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/error_of.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using namespace std::string_literals;

// Runs a test from another working directory and goes back afterwards.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& path) : saved_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(saved_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path saved_;
};

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("C/Tolvane/Tolvane.DAT", "");
    tree.Write("C/Tolvane/DATA/x", "");
    tree.Write("C/Tolvane/Data/x", "");
    tree.Write("D/Bbs/Node3/PCBOARD.DAT", "");
  }
  std::string Root() const { return fs::canonical(tree.Root()).string(); }
  Environment Drives() const {
    return Environment({"PATH=/bin", "TOLVANE_DRIVES=C=" + Root() + "/C;d=" + Root() + "/D/"});
  }
  // The tree's root as a name that starts with a backslash, and rest after it (appended: g++ 12
  // reports a false overlap in "\\" + string at -O2).
  std::string BelowTheRoot(std::string_view rest) const {
    return std::string(1, '\\').append(Root(), 1).append(rest);
  }
  std::string Resolve(std::string_view dosPath) const {
    const HostPath host = ToHostPath(dosPath, Drives());
    EXPECT_EQ(host.outcome, PathOutcome::Mapped) << dosPath;
    return host.path;
  }

  TempTree tree;
};

TEST_F(DosPathTest, DrivePathsMatchEntriesWithoutRegardToCase) {
  const struct {
    const char* dos;
    const char* host;  // below the tree's root
  } cases[] = {
      {"C:\\TOLVANE\\TOLVANE.DAT", "/C/Tolvane/Tolvane.DAT"},
      {"c:/tolvane/tolvane.dat", "/C/Tolvane/Tolvane.DAT"},
      {"D:\\BBS\\NODE3\\pcboard.dat", "/D/Bbs/Node3/PCBOARD.DAT"},
      {"C:\\TOLVANE\\TOLVANE.ERR", "/C/Tolvane/TOLVANE.ERR"},
      {"C:\\MISSING\\Sub\\x", "/C/MISSING/Sub/x"},
      // Through a regular file: no directory there either, not a listing's error.
      {"C:\\TOLVANE\\TOLVANE.DAT\\NODE1\\x", "/C/Tolvane/Tolvane.DAT/NODE1/x"},
      {"C:\\Tolvane\\DATA", "/C/Tolvane/DATA"},
      {"C:\\Tolvane\\Data", "/C/Tolvane/Data"},
      {"C:\\TOLVANE\\.\\..\\tolvane\\\\Tolvane.dat", "/C/Tolvane/Tolvane.DAT"},
      {"C:\\..\\..\\tolvane", "/C/Tolvane"},
      {"C:\\TOLVANE\\", "/C/Tolvane"},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.dos), Root() + c.host) << c.dos;
}

TEST_F(DosPathTest, UnmappedDriveNamesNoFile) {
  EXPECT_EQ(ToHostPath("E:\\X", Drives()).outcome, PathOutcome::UnmappedDrive);
  EXPECT_EQ(ToHostPath("C:\\X", Environment({})).outcome, PathOutcome::UnmappedDrive);
}

TEST_F(DosPathTest, HostAbsolutePathsOutsideEveryDriveWorkAsTheyAre) {
  WorkingDirectory outside("/");
  EXPECT_EQ(Resolve(Root() + "/D/Bbs/Node3/PCBOARD.DAT"), Root() + "/D/Bbs/Node3/PCBOARD.DAT");
  EXPECT_EQ(Resolve(Root() + "/d/bbs/node3"), Root() + "/D/Bbs/Node3");
  EXPECT_EQ(Resolve(BelowTheRoot("\\C\\TOLVANE")), Root() + "/C/Tolvane");
}

// Started inside drive C, as a node usually is: "/" starts from the host root, a backslash from
// the root of drive C, anything else from the working directory.
TEST_F(DosPathTest, InsideADriveNamesStartFromTheHostRootTheDriveRootOrTheWorkingDirectory) {
  WorkingDirectory inside(tree.Root() / "C/Tolvane");
  const struct {
    std::string dos;
    std::string host;  // below the tree's root
  } cases[] = {
      {Root() + "/C/Tolvane/Tolvane.DAT", "/C/Tolvane/Tolvane.DAT"},
      {Root() + "/c/tolvane", "/C/Tolvane"},
      {Root() + "/D/Bbs/Node3/", "/D/Bbs/Node3"},
      {Root() + "\\D\\Bbs", "/D/Bbs"},
      {"\\TOLVANE\\TOLVANE.DAT", "/C/Tolvane/Tolvane.DAT"},
      {BelowTheRoot("\\D"), "/C" + Root() + "/D"},
      {"tolvane.dat", "/C/Tolvane/Tolvane.DAT"},
      {"..\\TOLVANE\\data\\X", "/C/Tolvane/DATA/x"},
      {"C:tolvane.dat", "/C/Tolvane/Tolvane.DAT"},
      // Another drive's current directory is its root.
      {"D:bbs", "/D/Bbs"},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.dos), Root() + c.host) << c.dos;
}

TEST_F(DosPathTest, RelativePathsOutsideEveryDriveAreRelativeToTheWorkingDirectory) {
  WorkingDirectory inside(tree.Root() / "D/Bbs");
  const Environment noDrives({});
  EXPECT_EQ(ToHostPath("node3\\PcBoard.Dat", noDrives).path, Root() + "/D/Bbs/Node3/PCBOARD.DAT");
}

TEST_F(DosPathTest, ANameEndsAtItsFirstNul) {
  EXPECT_EQ(Resolve("C:\\TOLVANE\0\\junk"s), Root() + "/C/Tolvane");
}

// A component longer than the host allows: the listing of the directory it would name fails
// as the open of the name does, and so is the same error, a bad file name.
TEST_F(DosPathTest, AComponentTooLongForTheHostIsABadFileName) {
  WorkingDirectory inside(tree.Root());
  const std::string component(265, 'E');
  for (const std::string& name : {component + "\\RD", component + "\\RD\\\\.",
                                  "C:\\TOLVANE\\" + component + "\\Tolvane.dat"}) {
    EXPECT_EQ(testing::ErrorOf([&] { ToHostPath(name, Drives()); }), 64) << name;
  }
}

}  // namespace
}  // namespace vigilor
