#include "dos/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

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

class FilesTest : public ::testing::Test {
 protected:
  TempTree tree;
  Environment environment{{"TOLVANE_DRIVES=C=" + tree.Root().string()}};
  FileChannels files{environment};
};

TEST_F(FilesTest, BinaryReadsAtBytePositionsAndFillsPastTheEndWithZeros) {
  const std::string name = tree.Write("data.bin", "ABCDEFGHIJ");
  files.OpenFile(name, 1, 0, FileModes::BinaryReadShared);
  EXPECT_EQ(files.ReadRecord(1, 3, 4), "CDEF");
  EXPECT_EQ(files.FilePosition(1), 6);
  EXPECT_EQ(files.ReadRecord(1, std::nullopt, 2), "GH");
  EXPECT_EQ(files.ReadRecord(1, 9, 4), std::string("IJ\0\0", 4));
  EXPECT_EQ(files.FilePosition(1), 10);
  files.SeekFile(1, 1);
  EXPECT_EQ(files.ReadRecord(1, std::nullopt, 1), "A");
  EXPECT_EQ(files.FileLength(1), 10);
}

TEST_F(FilesTest, ARecordReadAtTheEndOfTheFileIsAllZeros) {
  const std::string name = tree.Write("Tolvane.opt", std::string(285, 'x'));
  files.OpenFile(name, 2, 0, FileModes::BinaryReadWriteShared);
  EXPECT_EQ(files.ReadRecord(2, std::nullopt, 285), std::string(285, 'x'));
  EXPECT_EQ(files.ReadRecord(2, std::nullopt, 285), std::string(285, '\0'));
  EXPECT_EQ(files.FilePosition(2), 285);
}

TEST_F(FilesTest, RandomReadsRecordsByNumber) {
  const std::string name = tree.Write("Tolvane.cfg", "AAAABBBBCC");
  files.OpenFile(name, 3, 4, FileModes::RandomReadWriteShared);
  EXPECT_EQ(files.ReadRecord(3, 2, 4), "BBBB");
  EXPECT_EQ(files.ReadRecord(3, std::nullopt, 4), std::string("CC\0\0", 4));
  EXPECT_EQ(files.FilePosition(3), 3);
  files.SeekFile(3, 1);
  EXPECT_EQ(files.ReadRecord(3, std::nullopt, 4), "AAAA");
}

TEST_F(FilesTest, DefaultRecordLengthIs128) {
  const std::string name = tree.Write("r", std::string(128, 'a') + "b");
  files.OpenFile(name, 1, 0, FileModes::RandomReadShared);
  EXPECT_EQ(files.ReadRecord(1, 2, 1), "b");
}

TEST_F(FilesTest, MisuseRaisesItsErrorNumber) {
  const std::string bin = tree.Write("b", "x");
  const std::string text = tree.Write("t", "x\r\n");
  const std::string log = tree.Path("log");
  files.OpenFile(bin, 1, 0, FileModes::BinaryReadShared);
  files.OpenFile(text, 2, 0, FileModes::InputCompatibility);
  files.OpenFile(log, 3, 0, FileModes::AppendWriteShared);
  files.OpenFile(bin, 4, 8, FileModes::RandomReadShared);
  const struct {
    const char* what;
    std::function<void()> call;
    int error;
  } cases[] = {
      {"read record on input", [&] { files.ReadRecord(2, 1, 1); }, 54},
      {"read record on append", [&] { files.ReadRecord(3, 1, 1); }, 54},
      {"text line on binary", [&] { files.ReadTextLine(1); }, 54},
      {"text line on random", [&] { files.ReadTextLine(4); }, 54},
      {"text line on append", [&] { files.ReadTextLine(3); }, 62},
      {"write on binary", [&] { files.WriteTextLine(1, "x"); }, 54},
      {"write on input", [&] { files.WriteTextLine(2, "x"); }, 54},
      {"position 0", [&] { files.ReadRecord(1, 0, 1); }, 63},
      {"record 0", [&] { files.ReadRecord(4, 0, 8); }, 63},
      {"seek 0", [&] { files.SeekFile(1, 0); }, 63},
      {"negative length", [&] { files.ReadRecord(1, 1, -1); }, 5},
      {"longer than the record", [&] { files.ReadRecord(4, 1, 9); }, 5},
      {"channel not open", [&] { files.FileLength(9); }, 52},
      {"channel 0", [&] { files.FileLength(0); }, 52},
      {"channel 256", [&] { files.OpenFile(bin, 256, 0, FileModes::BinaryReadShared); }, 52},
      {"channel in use", [&] { files.OpenFile(bin, 1, 0, FileModes::BinaryReadShared); }, 52},
      {"no such mode", [&] { files.OpenFile(bin, 5, 0, 0x4110); }, 54},
      {"negative record length", [&] { files.OpenFile(bin, 5, -1, FileModes::RandomReadShared); },
       5},
      {"empty name", [&] { files.OpenFile("", 5, 0, FileModes::BinaryReadShared); }, 64},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
  EXPECT_FALSE(files.IsOpen(5));
}

TEST_F(FilesTest, TextLinesEndAtCarriageReturns) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\r\nB", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {std::string("\0X\0\r\r\n", 6), {"X", ""}},
      {"", {}},
      {"\r\n\r\n", {"", ""}},
      // A CR LF split across the read-ahead chunks.
      {std::string(4095, 'a') + "\r\nZ", {std::string(4095, 'a'), "Z"}},
      // Of a line far beyond the longest text only its first 32767 characters are kept; the
      // next line is read as usual. NULs do not count.
      {std::string(4 << 20, 'a') + "\r\nnext\r\n", {std::string(32767, 'a'), "next"}},
      {std::string(9, '\0') + std::string(40000, 'b') + "\rZ", {std::string(32767, 'b'), "Z"}},
  };
  int channel = 1;
  for (const auto& c : cases) {
    files.OpenFile(tree.Write("text" + std::to_string(channel), c.bytes), channel, 0,
                   FileModes::InputCompatibility);
    for (const std::string& line : c.lines) EXPECT_EQ(files.ReadTextLine(channel), line);
    EXPECT_EQ(ErrorOf([&] { files.ReadTextLine(channel); }), 62) << c.bytes.size();
    ++channel;
  }
}

TEST_F(FilesTest, WritingChannelsAppendOrTruncateAndCreateWhatIsMissing) {
  const struct {
    std::optional<std::string> before;
    std::uint16_t mode;
    std::string after;
  } cases[] = {
      {"old\r\n", FileModes::AppendReadWriteShared, "old\r\nnew\r\n"},
      {std::nullopt, FileModes::AppendWriteShared, "new\r\n"},
      {"long old contents", FileModes::Output, "new\r\n"},
  };
  for (const auto& c : cases) {
    const std::string name = tree.Path("TOLVANE.ERR");
    fs::remove(name);
    if (c.before) tree.Write("TOLVANE.ERR", *c.before);
    files.OpenFile(name, 1, 0, c.mode);
    files.WriteTextLine(1, "new");
    files.CloseFile(1);
    EXPECT_EQ(ReadWholeFile(name), c.after) << std::hex << c.mode;
  }
}

TEST_F(FilesTest, AMissingFileIsCreatedEmptyExceptForInput) {
  files.OpenFile("C:\\Tolvane.cfg", 1, 87, FileModes::RandomReadShared);
  EXPECT_EQ(files.FileLength(1), 0);
  EXPECT_TRUE(fs::exists(tree.Path("Tolvane.cfg")));
  EXPECT_EQ(ErrorOf([&] { files.OpenFile("C:\\PCBOARD.DAT", 2, 0, FileModes::Input); }), 53);
  EXPECT_FALSE(fs::exists(tree.Path("PCBOARD.DAT")));
  // Another program's file that is gone must stay gone.
  EXPECT_EQ(ErrorOf([&] {
              files.OpenFile("C:\\USERNET.XXX", 3, 0, FileModes::BinaryReadWriteShared,
                             MissingFile::Refuse);
            }),
            53);
  EXPECT_FALSE(fs::exists(tree.Path("USERNET.XXX")));
}

TEST_F(FilesTest, OpenFailuresMapToErrorNumbers) {
  tree.MakeDirectory("dir");
  tree.Write("plain", "x");
  const struct {
    std::string name;
    std::uint16_t mode;
    int error;
  } cases[] = {
      {"C:\\NODIR\\PCBOARD.DAT", FileModes::Input, 76},
      {"C:\\NODIR\\Tolvane.cfg", FileModes::RandomReadShared, 76},
      {"C:\\NODIR\\TOLVANE.ERR", FileModes::AppendWriteShared, 76},
      {"C:\\PLAIN\\X", FileModes::Input, 76},
      {"E:\\X", FileModes::BinaryReadShared, 76},
      {"C:\\DIR", FileModes::BinaryReadShared, 75},
      {"C:\\DIR", FileModes::Input, 75},
      {"C:\\DIR", FileModes::AppendWriteShared, 75},
      {"C:\\" + std::string(300, 'n'), FileModes::BinaryReadShared, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(c.name, 1, 0, c.mode); }), c.error) << c.name;
    EXPECT_FALSE(files.IsOpen(1));
  }
}

// The check as a user who may read the tree but not write it (nobody, when the tests run as
// root).
bool AsReadOnlyUser(const std::function<bool()>& check) {
  return testing::AsOtherUser(check);
}

TEST_F(FilesTest, AReadOnlyFileOpensForEveryReadingModeWordWithoutWriteRights) {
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

TEST_F(FilesTest, AWriteLockOnTheSharingByteRefusesEveryOpenUntilReleased) {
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

TEST_F(FilesTest, AReadLockOnTheSharingByteRefusesOnlyWritingOpens) {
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
TEST_F(FilesTest, AWritingOpenNeverReachesAnotherFile) {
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
TEST_F(FilesTest, ALogThatReusesTheInodeOfAReplacedFileIsWritten) {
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

TEST_F(FilesTest, ANameNoLongerNamesItsOpenFileOnceRenamedOverOrRemoved) {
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
TEST_F(FilesTest, LengthWhileNamedFollowsTheOpenFileUntilItIsReplaced) {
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

TEST_F(FilesTest, CanOpenForReadingIsTrueOnlyForAReadableFile) {
  tree.Write("Tolvane.dat", "x");
  tree.MakeDirectory("dir");
  EXPECT_TRUE(CanOpenForReading("C:\\TOLVANE.DAT", environment));
  EXPECT_TRUE(CanOpenForReading(tree.Path("Tolvane.dat"), environment));
  for (const std::string& name : {std::string("C:\\MISSING"), std::string(""),
                                  std::string("C:\\DIR"), std::string("E:\\TOLVANE.DAT")}) {
    EXPECT_FALSE(CanOpenForReading(name, environment)) << name;
  }
}

TEST_F(FilesTest, ShareInstalledOnTheTemporaryFileSystem) {
  EXPECT_TRUE(ShareInstalled(tree.Write("Tolvane.dat", "x"), environment));
  // A test that cannot be made is an error, not a verdict of no sharing support.
  EXPECT_EQ(ErrorOf([&] { ShareInstalled(tree.Path("missing"), environment); }), 53);
  EXPECT_EQ(ErrorOf([&] { ShareInstalled("E:\\TOLVANE.DAT", environment); }), 76);
}

// With one descriptor left the test's second open fails with EMFILE: error 67. The child
// fills its own descriptor table, so the test process keeps its own.
TEST_F(FilesTest, ShareInstalledWithoutFreeDescriptorsIsTooManyFiles) {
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
