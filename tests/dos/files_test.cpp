// The run-time's files on the real file system, on every host: modes, records, text lines and
// the errors of misuse. What only POSIX hosts have (their locks, links, users) is in
// tests/host/posix_files_test.cpp.
#include "dos/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "dos/run_time_error.h"
#include "support/error_of.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TempTree;

using testing::ErrorOf;

// Gives each test its own directory tree, an environment that maps drive C to it, and a set of
// channels that resolves names through that environment.
class FilesTest : public ::testing::Test {
 protected:
  // A DOS name on drive C:, which is the tree: through TOLVANE_DRIVES where the trees are host
  // paths, else below the tree's own name, since drive letters are the system's.
  std::string OnDriveC(const std::string& name) const {
    if (testing::TreesAreHostPaths()) return "C:\\" + name;
    return tree.Root().string() + "\\" + name;
  }

  // The order of these members matters: the environment needs the tree's root, and the channels
  // need the environment. Destruction runs the other way, so the channels go before the directory
  // does.
  TempTree tree;
  Environment environment{{"TOLVANE_DRIVES=C=" + tree.Root().string()}};
  FileChannels files{environment};
};

// Byte positions count from 1, and FilePosition reports the last byte read, not the next one. Four
// bytes from position 3 end at 6, so the read without a position goes on at 7.
TEST_F(FilesTest, BinaryReadsAtBytePositionsAndFillsPastTheEndWithZeros) {
  const std::string name = tree.Write("data.bin", "ABCDEFGHIJ");
  files.OpenFile(name, 1, 0, FileModes::BinaryReadShared);
  EXPECT_EQ(files.ReadRecord(1, 3, 4), "CDEF");
  EXPECT_EQ(files.FilePosition(1), 6);
  EXPECT_EQ(files.ReadRecord(1, std::nullopt, 2), "GH");
  // Only "IJ" is left at position 9. The result still has the length asked for, but the position
  // stops at 10, the real end, and not at 12. The explicit 4 keeps the NULs in the expected
  // string.
  EXPECT_EQ(files.ReadRecord(1, 9, 4), std::string("IJ\0\0", 4));
  EXPECT_EQ(files.FilePosition(1), 10);
  // A seek names the byte that the next read starts with, so seeking to 1 yields "A".
  files.SeekFile(1, 1);
  EXPECT_EQ(files.ReadRecord(1, std::nullopt, 1), "A");
  EXPECT_EQ(files.FileLength(1), 10);
}

// Reading at the end raises no error and does not move the position. A caller that loops over
// records has to tell the end from the zeros or from the file's length.
TEST_F(FilesTest, ARecordReadAtTheEndOfTheFileIsAllZeros) {
  const std::string name = tree.Write("Tolvane.opt", std::string(285, 'x'));
  files.OpenFile(name, 2, 0, FileModes::BinaryReadWriteShared);
  EXPECT_EQ(files.ReadRecord(2, std::nullopt, 285), std::string(285, 'x'));
  EXPECT_EQ(files.ReadRecord(2, std::nullopt, 285), std::string(285, '\0'));
  EXPECT_EQ(files.FilePosition(2), 285);
}

// In random mode numbers and positions count records, not bytes. Ten bytes with a record length of
// 4 make two full records and a third, "CC", filled up with zeros; reading it still moves the
// position to 3.
TEST_F(FilesTest, RandomReadsRecordsByNumber) {
  const std::string name = tree.Write("Tolvane.cfg", "AAAABBBBCC");
  files.OpenFile(name, 3, 4, FileModes::RandomReadWriteShared);
  EXPECT_EQ(files.ReadRecord(3, 2, 4), "BBBB");
  EXPECT_EQ(files.ReadRecord(3, std::nullopt, 4), std::string("CC\0\0", 4));
  EXPECT_EQ(files.FilePosition(3), 3);
  files.SeekFile(3, 1);
  EXPECT_EQ(files.ReadRecord(3, std::nullopt, 4), "AAAA");
}

// A record length of 0 at the open selects 128, so record 2 starts at byte 129, the "b". A read
// may ask for less than the whole record.
TEST_F(FilesTest, DefaultRecordLengthIs128) {
  const std::string name = tree.Write("r", std::string(128, 'a') + "b");
  files.OpenFile(name, 1, 0, FileModes::RandomReadShared);
  EXPECT_EQ(files.ReadRecord(1, 2, 1), "b");
}

// Calls that do not fit a channel's mode, number or record length must raise their own error
// number, since callers can tell failures apart by that number alone.
TEST_F(FilesTest, MisuseRaisesItsErrorNumber) {
  const std::string bin = tree.Write("b", "x");
  const std::string text = tree.Write("t", "x\r\n");
  const std::string log = tree.Path("log");
  // Channels 1 to 4 stay open for the whole table, one for each kind of mode: binary, input,
  // append and random. Channel 5 is left free for the opens that must fail.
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
  // Reading a text line from an append channel gives 62, the number for reading past the end,
  // while the other wrong modes give 54. Asking for 9 bytes of an 8-byte record is 5, a bad
  // argument, and not a short read.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
  // None of the failed opens may leave the channel taken, or a later attempt on it would end with
  // 52.
  EXPECT_FALSE(files.IsOpen(5));
}

// A carriage return ends a line and takes a line feed right after it along; a line feed alone is
// ordinary text. NULs are dropped, so the bytes NUL, X, NUL, CR, CR, LF read as "X" and then an
// empty line. A last line without an ending still counts.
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
  // Each case gets a channel and a file of its own, because the earlier channels are still open
  // and opening one again would be error 52.
  int channel = 1;
  for (const auto& c : cases) {
    files.OpenFile(tree.Write("text" + std::to_string(channel), c.bytes), channel, 0,
                   FileModes::InputCompatibility);
    for (const std::string& line : c.lines) EXPECT_EQ(files.ReadTextLine(channel), line);
    // One read too many must give 62. This also shows that a final CR LF does not produce an extra
    // empty line.
    EXPECT_EQ(ErrorOf([&] { files.ReadTextLine(channel); }), 62) << c.bytes.size();
    ++channel;
  }
}

// Append modes add after the old text and Output replaces it. The old text of the Output case is
// longer than the new line, so a file that was overwritten but not cut short would show.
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
    // The three cases share one name, so what the previous case left has to go before this one
    // sets up its own start.
    fs::remove(name);
    if (c.before) tree.Write("TOLVANE.ERR", *c.before);
    files.OpenFile(name, 1, 0, c.mode);
    files.WriteTextLine(1, "new");
    // Closing before the file is read back makes the check see what a finished channel leaves on
    // disk, and frees channel 1 for the next case.
    files.CloseFile(1);
    EXPECT_EQ(ReadWholeFile(name), c.after) << std::hex << c.mode;
  }
}

TEST_F(FilesTest, AMissingFileIsCreatedEmptyExceptForInput) {
  // Even a mode that only reads creates the missing file, so a successful open does not prove that
  // the file was there before; its length of 0 is the hint.
  files.OpenFile(OnDriveC("Tolvane.cfg"), 1, 87, FileModes::RandomReadShared);
  EXPECT_EQ(files.FileLength(1), 0);
  EXPECT_TRUE(fs::exists(tree.Path("Tolvane.cfg")));
  // Input mode is the exception: it reports 53 and must not leave an empty file behind.
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(OnDriveC("PCBOARD.DAT"), 2, 0, FileModes::Input); }), 53);
  EXPECT_FALSE(fs::exists(tree.Path("PCBOARD.DAT")));
  // Another program's file that is gone must stay gone.
  EXPECT_EQ(ErrorOf([&] {
              // The same binary mode would create the file by default; MissingFile::Refuse turns
              // that into error 53.
              files.OpenFile(OnDriveC("USERNET.XXX"), 3, 0, FileModes::BinaryReadWriteShared,
                             MissingFile::Refuse);
            }),
            53);
  EXPECT_FALSE(fs::exists(tree.Path("USERNET.XXX")));
}

// Error 76 means that the way to the file is broken: a directory is missing, or a plain file
// stands in its place as in PLAIN\X. Error 75 means that the name itself was found but is a
// directory.
TEST_F(FilesTest, OpenFailuresMapToErrorNumbers) {
  tree.MakeDirectory("dir");
  tree.Write("plain", "x");
  const struct {
    std::string name;
    std::uint16_t mode;
    int error;
  } cases[] = {
      {OnDriveC("NODIR\\PCBOARD.DAT"), FileModes::Input, 76},
      {OnDriveC("NODIR\\Tolvane.cfg"), FileModes::RandomReadShared, 76},
      {OnDriveC("NODIR\\TOLVANE.ERR"), FileModes::AppendWriteShared, 76},
      {OnDriveC("PLAIN\\X"), FileModes::Input, 76},
      {OnDriveC("DIR"), FileModes::BinaryReadShared, 75},
      {OnDriveC("DIR"), FileModes::Input, 75},
      {OnDriveC("DIR"), FileModes::AppendWriteShared, 75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(c.name, 1, 0, c.mode); }), c.error) << c.name;
    // The next case opens channel 1 again, which works only if the failed open has released it.
    EXPECT_FALSE(files.IsOpen(1));
  }
}

// The check needs no channel and answers false where an open would raise an error: for a missing
// file, an empty name, a directory, and a drive the fixture does not map.
TEST_F(FilesTest, CanOpenForReadingIsTrueOnlyForAReadableFile) {
  tree.Write("Tolvane.dat", "x");
  tree.MakeDirectory("dir");
  EXPECT_TRUE(CanOpenForReading(OnDriveC("TOLVANE.DAT"), environment));
  EXPECT_TRUE(CanOpenForReading(tree.Path("Tolvane.dat"), environment));
  for (const std::string& name :
       {OnDriveC("MISSING"), std::string(""), OnDriveC("DIR"), std::string("E:\\TOLVANE.DAT")}) {
    EXPECT_FALSE(CanOpenForReading(name, environment)) << name;
  }
}

}  // namespace
}  // namespace vigilor
