// The run-time's files where the host is POSIX: the sharing byte's locks held by a second
// process, links and inodes, a user without write rights, a full descriptor table. The tests
// that hold on every host are in tests/dos/files_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "dos/files.h"
#include "dos/run_time_error.h"
#include "support/as_other_user.h"
#include "support/error_of.h"
#include "support/lock_holder.h"
#include "support/sanitizers.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

namespace fs = std::filesystem;
using testing::LockHolder;
using testing::LockKind;
using testing::LockStyle;
using testing::ReadWholeFile;
using testing::TempTree;

using testing::ErrorOf;

class PosixFilesTest : public ::testing::Test {
 protected:
  TempTree tree;
  Environment environment{{"TOLVANE_DRIVES=C=" + tree.Root().string()}};
  FileChannels files{environment};
};

// A drive that TOLVANE_DRIVES does not map is a missing path, and a name longer than the host
// takes is a bad name.
TEST_F(PosixFilesTest, NamesTheHostCannotTakeMapToErrorNumbers) {
  const struct {
    std::string name;
    int error;
  } cases[] = {{"E:\\X", 76}, {"C:\\" + std::string(300, 'n'), 64}};
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(c.name, 1, 0, FileModes::BinaryReadShared); }), c.error)
        << c.name;
    EXPECT_FALSE(files.IsOpen(1));
  }
}

// The check as a user who may read the tree but not write it (nobody, when the tests run as
// root).
bool AsReadOnlyUser(const std::function<bool()>& check) {
  return testing::AsOtherUser(check);
}

TEST_F(PosixFilesTest, AReadOnlyFileOpensForEveryReadingModeWordWithoutWriteRights) {
  const std::string name = tree.Write("ro/Tolvane.dat", "ABC");
  chmod(name.c_str(), 0444);
  chmod(tree.Path("ro").c_str(), 0555);
  chmod(tree.Root().c_str(), 0755);
  for (const std::uint16_t mode :
       {FileModes::BinaryReadWriteShared, FileModes::RandomReadWriteShared,
        FileModes::BinaryReadShared, FileModes::InputCompatibility}) {
    EXPECT_TRUE(AsReadOnlyUser([&] {
      FileChannels own(environment);
      own.OpenFile(name, 1, 3, mode);
      return own.FileLength(1) == 3;
    })) << std::hex
        << mode;
  }
  EXPECT_TRUE(AsReadOnlyUser([&] {
    FileChannels own(environment);
    return ErrorOf([&] { own.OpenFile(name, 1, 0, FileModes::AppendWriteShared); }) == 75 &&
           ErrorOf([&] {
             own.OpenFile(tree.Path("ro/new.cfg"), 1, 87, FileModes::RandomReadShared);
           }) == 75;
  }));
}

TEST_F(PosixFilesTest, AWriteLockOnTheSharingByteRefusesEveryOpenUntilReleased) {
  for (const LockStyle style : {LockStyle::OpenFileDescription, LockStyle::Classic}) {
    const std::string name = tree.Write("USERNET.XXX", "status");
    LockHolder holder(name, LockKind::DenyRead, style);
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 0, FileModes::BinaryReadWriteShared); }), 70);
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 0, FileModes::InputCompatibility); }), 70);
    // A run that has not read the file: this one never writes what it read.
    FileChannels writer{environment};
    EXPECT_EQ(ErrorOf([&] { writer.OpenFile(name, 1, 0, FileModes::Output); }), 70);
    EXPECT_EQ(ReadWholeFile(name), "status");
    EXPECT_FALSE(CanOpenForReading(name, environment));
    holder.Release();
    files.OpenFile(name, 1, 0, FileModes::BinaryReadWriteShared);
    EXPECT_EQ(files.ReadRecord(1, 1, 6), "status");
    EXPECT_TRUE(CanOpenForReading(name, environment));
    files.CloseFile(1);
  }
}

TEST_F(PosixFilesTest, AReadLockOnTheSharingByteRefusesOnlyWritingOpens) {
  const std::string name = tree.Write("TOLVANE.ERR", "kept\r\n");
  LockHolder holder(name, LockKind::DenyWrite);
  // Read by another run: this one never writes what it read.
  FileChannels reader{environment};
  reader.OpenFile(name, 1, 0, FileModes::BinaryReadWriteShared);
  EXPECT_TRUE(CanOpenForReading(name, environment));
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 2, 0, FileModes::AppendWriteShared); }), 70);
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 2, 0, FileModes::Output); }), 70);
  EXPECT_EQ(ReadWholeFile(name), "kept\r\n");
  holder.Release();
  files.OpenFile(name, 2, 0, FileModes::AppendWriteShared);
}

// The one file written, the log, must never become another file: not through a link in its
// place, nor as a second name of any file, one the run has opened to read (open now or closed
// since) or one it has not reached yet.
TEST_F(PosixFilesTest, AWritingOpenNeverReachesAnotherFile) {
  const std::string status = tree.Write("usernet.xxx", "status");
  files.OpenFile(status, 1, 0, FileModes::BinaryReadShared);
  const std::string config = tree.Write("pcboard.dat", "config\r\n");
  files.OpenFile(config, 2, 0, FileModes::InputCompatibility);
  files.CloseFile(2);
  fs::create_symlink(status, tree.Path("link.err"));
  fs::create_symlink(tree.Path("made.txt"), tree.Path("dangling.err"));
  fs::create_hard_link(status, tree.Path("open.err"));
  fs::create_hard_link(config, tree.Path("read.err"));
  const std::string unread = tree.Write("tolvane.cfg", "unread");
  fs::create_hard_link(unread, tree.Path("unread.err"));
  tree.MakeDirectory("directory.err");
  for (const char* name :
       {"link.err", "dangling.err", "open.err", "read.err", "unread.err", "directory.err"}) {
    for (const std::uint16_t mode : {FileModes::AppendWriteShared, FileModes::Output}) {
      EXPECT_EQ(ErrorOf([&] { files.OpenFile(tree.Path(name), 3, 0, mode); }), 75) << name;
      EXPECT_FALSE(files.IsOpen(3));
    }
  }
  EXPECT_EQ(ReadWholeFile(status), "status");
  EXPECT_EQ(ReadWholeFile(config), "config\r\n");
  EXPECT_EQ(ReadWholeFile(unread), "unread");
  EXPECT_FALSE(fs::exists(tree.Path("made.txt")));
  // Reading through a link is as before: only writing refuses it.
  files.OpenFile(tree.Path("link.err"), 3, 0, FileModes::BinaryReadShared);
}

// A file read and then replaced (the BBS renames a new status file over it) is gone: its
// inode may come back as the log's, which is then no file the run has read.
TEST_F(PosixFilesTest, ALogThatReusesTheInodeOfAReplacedFileIsWritten) {
  const std::string status = tree.Write("usernet.xxx", "old");
  files.OpenFile(status, 1, 0, FileModes::BinaryReadShared);
  struct stat old {};
  ASSERT_EQ(stat(status.c_str(), &old), 0);
  files.CloseFile(1);
  tree.Write("usernet.new", "new");
  fs::rename(tree.Path("usernet.new"), status);
  // The file system decides whether a freed inode comes back; give it a few chances.
  std::optional<std::string> reused;
  for (int attempt = 0; attempt < 50 && !reused; ++attempt) {
    const std::string log = tree.Write("log" + std::to_string(attempt) + ".err", "");
    struct stat made {};
    ASSERT_EQ(stat(log.c_str(), &made), 0);
    if (made.st_ino == old.st_ino && made.st_dev == old.st_dev) reused = log;
  }
  if (!reused) GTEST_SKIP() << "this file system gave the freed inode to no new file";
  files.OpenFile(*reused, 3, 0, FileModes::AppendWriteShared);
  files.WriteTextLine(3, "logged");
  files.CloseFile(3);
  EXPECT_EQ(ReadWholeFile(*reused), "logged\r\n");
  EXPECT_EQ(ReadWholeFile(status), "new");
}

TEST_F(PosixFilesTest, ANameNoLongerNamesItsOpenFileOnceRenamedOverOrRemoved) {
  const std::string name = tree.Write("usernet.xxx", "old");
  files.OpenFile("C:\\USERNET.XXX", 1, 0, FileModes::BinaryReadShared);
  EXPECT_TRUE(files.StillNamesOpenFile(1));
  tree.Write("usernet.new", "new");
  std::filesystem::rename(tree.Path("usernet.new"), name);
  EXPECT_FALSE(files.StillNamesOpenFile(1));
  // The open file is the old one still.
  EXPECT_EQ(files.ReadRecord(1, 1, 3), "old");
  files.CloseFile(1);
  files.OpenFile(name, 1, 0, FileModes::BinaryReadShared);
  EXPECT_TRUE(files.StillNamesOpenFile(1));
  std::filesystem::remove(name);
  EXPECT_FALSE(files.StillNamesOpenFile(1));
  EXPECT_EQ(ErrorOf([&] { files.StillNamesOpenFile(2); }), 52);
}

// The status read takes the file's length from the same look at its name, so the length must
// be the open file's as it is now, and none once the name names another file.
TEST_F(PosixFilesTest, LengthWhileNamedFollowsTheOpenFileUntilItIsReplaced) {
  const std::string name = tree.Write("usernet.xxx", "old");
  files.OpenFile("C:\\USERNET.XXX", 1, 0, FileModes::BinaryReadShared);
  EXPECT_EQ(files.LengthWhileNamed(1), 3);
  std::ofstream(name, std::ios::app | std::ios::binary) << "er";
  EXPECT_EQ(files.LengthWhileNamed(1), 5);
  tree.Write("usernet.new", "a longer new file");
  std::filesystem::rename(tree.Path("usernet.new"), name);
  EXPECT_EQ(files.LengthWhileNamed(1), std::nullopt);
  EXPECT_EQ(files.FileLength(1), 5);
}

TEST_F(PosixFilesTest, ShareInstalledOnTheTemporaryFileSystem) {
  EXPECT_TRUE(ShareInstalled(tree.Write("Tolvane.dat", "x"), environment));
  // A test that cannot be made is an error, not a verdict of no sharing support.
  EXPECT_EQ(ErrorOf([&] { ShareInstalled(tree.Path("missing"), environment); }), 53);
  EXPECT_EQ(ErrorOf([&] { ShareInstalled("E:\\TOLVANE.DAT", environment); }), 76);
}

// With one descriptor left the test's second open fails with EMFILE: error 67. The child
// fills its own descriptor table, so the test process keeps its own.
TEST_F(PosixFilesTest, ShareInstalledWithoutFreeDescriptorsIsTooManyFiles) {
  if (testing::BuiltWithSanitizers) GTEST_SKIP() << testing::NoFreeDescriptorsUnderSanitizers;
  const std::string name = tree.Write("Tolvane.dat", "x");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int last = -1;
    for (int fd = dup(0); fd >= 0; fd = dup(0)) last = fd;
    if (last >= 0) close(last);
    _exit(ErrorOf([&] { ShareInstalled(name, environment); }));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 67);
}

}  // namespace
}  // namespace vigilor
