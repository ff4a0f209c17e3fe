// Files on the Windows host: the mode word's sharing mode asked of the system, and the
// system's errors as run-time error numbers. A second handle of this process with a
// restrictive share mode is a real sharing conflict, as a second program's would be.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dos/files.h"
#include "dos/run_time_error.h"
#include "host/file_holders.h"
#include "host/host_file.h"
#include "host/windows/created_file.h"
#include "support/error_of.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

using testing::TempTree;

using testing::ErrorOf;

// A handle held open with the given access and share mode, closed at the end of the scope.
class Holder {
 public:
  Holder(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Holder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

class WindowsFilesTest : public ::testing::Test {
 protected:
  TempTree tree;
  Environment environment{{}};
  FileChannels files{environment};
};

TEST_F(WindowsFilesTest, AHolderThatDeniesAllIsASharingConflictUntilItCloses) {
  const std::string name = tree.Write("Tolvane.cfg", "x");
  {
    Holder holder(name, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 0, FileModes::BinaryReadShared); }), 70);
    EXPECT_FALSE(CanOpenForReading(name, environment));
  }
  files.OpenFile(name, 1, 0, FileModes::BinaryReadShared);
  EXPECT_EQ(files.ReadRecord(1, 1, 1), "x");
}

TEST_F(WindowsFilesTest, AHolderThatDeniesWritingLetsAReaderIn) {
  // Denying writing conflicts only with an open that writes, and a reading channel is opened
  // for reading only, whatever access its mode word names.
  const std::string name = tree.Write("Tolvane.cfg", "x");
  Holder holder(name, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(holder.Held());
  // Read by another run: a run never writes what it read.
  FileChannels reader{environment};
  reader.OpenFile(name, 1, 0, FileModes::BinaryReadWriteShared);
  EXPECT_EQ(reader.ReadRecord(1, 1, 1), "x");
  EXPECT_TRUE(CanOpenForReading(name, environment));
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 2, 0, FileModes::AppendWriteShared); }), 70);
}

// PCBOARD.DAT is read in compatibility mode while the nodes and other programs read it too.
TEST_F(WindowsFilesTest, AReadOnlyCompatibilityOpenSharesWithReadersAndKeepsWritersOut) {
  const std::string name = tree.Write("PCBOARD.DAT", "x\r\n");
  constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  {
    Holder reader(name, GENERIC_READ, ShareAll);
    ASSERT_TRUE(reader.Held());
    files.OpenFile(name, 1, 0, FileModes::InputCompatibility);
    EXPECT_TRUE(Holder(name, GENERIC_READ, ShareAll).Held());
    EXPECT_TRUE(CanOpenForReading(name, environment));
    EXPECT_FALSE(Holder(name, GENERIC_WRITE, ShareAll).Held());
    EXPECT_EQ(files.ReadTextLine(1), "x");
    files.CloseFile(1);
  }
  Holder writer(name, GENERIC_READ | GENERIC_WRITE, ShareAll);
  ASSERT_TRUE(writer.Held());
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 0, FileModes::InputCompatibility); }), 70);
}

TEST_F(WindowsFilesTest, ADenyAllOpenKeepsOtherOpenersOut) {
  const std::string name = tree.Write("data.bin", "x");
  constexpr std::uint16_t BinaryReadDenyAll = 0x1120;
  files.OpenFile(name, 1, 0, BinaryReadDenyAll);
  EXPECT_FALSE(Holder(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).Held());
  files.CloseFile(1);
  EXPECT_TRUE(Holder(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).Held());
}

// The refused open carries who holds the file: this process, where the Restart Manager can
// tell; under Wine, which cannot, nobody.
TEST_F(WindowsFilesTest, ARefusedOpenCarriesTheProcessesThatHoldTheFile) {
  const std::string name = tree.Write("Tolvane.cfg", "x");
  Holder holder(name, GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_TRUE(holder.Held());
  FileHolders carried;
  try {
    files.OpenFile(name, 1, 0, FileModes::BinaryReadShared);
    ADD_FAILURE() << "the open was not refused";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.ErrorNumber(), 70);
    ASSERT_TRUE(error.Cause());
    carried = std::get<HostCause>(*error.Cause()).holders;
  }
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  if (wine) {
    EXPECT_EQ(carried, FileHolders());
    return;
  }
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(carried[0].kind, HoldKind::OpenBySystem);
  EXPECT_EQ(carried[0].pid, static_cast<long>(GetCurrentProcessId()));
  EXPECT_EQ(HostFileHolders(name), carried);
}

TEST_F(WindowsFilesTest, SystemErrorsBecomeTheirRunTimeErrors) {
  tree.MakeDirectory("folder");
  const struct {
    std::string name;
    std::uint16_t mode;
    int error;
  } cases[] = {
      {tree.Path("missing.dat"), FileModes::InputCompatibility, 53},
      {tree.Path("nodir\\missing.dat"), FileModes::InputCompatibility, 76},
      {tree.Path("nodir\\new.log"), FileModes::AppendWriteShared, 76},
      {tree.Path("folder"), FileModes::BinaryReadShared, 75},
      {"NUL", FileModes::BinaryReadShared, 75},
      {tree.Path("bad|name"), FileModes::BinaryReadShared, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(c.name, 1, 0, c.mode); }), c.error);
    EXPECT_FALSE(files.IsOpen(1));
  }
}

TEST_F(WindowsFilesTest, OutputTruncatesOnlyOnceTheOpenSucceeded) {
  const std::string name = tree.Write("error.log", "old text");
  constexpr std::uint16_t OutputDenyNone = 0x4202;
  {
    Holder holder(name, GENERIC_READ, 0);
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(name, 1, 0, OutputDenyNone); }), 70);
  }
  EXPECT_EQ(std::filesystem::file_size(name), 8u);
  files.OpenFile(name, 1, 0, OutputDenyNone);
  files.WriteTextLine(1, "new");
  files.CloseFile(1);
  files.OpenFile(name, 1, 0, FileModes::AppendWriteShared);
  files.WriteTextLine(1, "more");
  files.CloseFile(1);
  files.OpenFile(name, 1, 0, FileModes::InputCompatibility);
  EXPECT_EQ(files.ReadTextLine(1), "new");
  EXPECT_EQ(files.ReadTextLine(1), "more");
}

TEST(WindowsShareTest, SharingIsAlwaysInstalled) {
  TempTree tree;
  const Environment environment{{}};
  EXPECT_TRUE(ShareInstalled(tree.Write("Tolvane.opt", "x"), environment));
  EXPECT_EQ(ErrorOf([&] { ShareInstalled(tree.Path("missing.opt"), environment); }), 53);
  EXPECT_FALSE(NetWareShellPresent());
}

// A file is known by its volume serial number and file index, whichever name or handle it is
// reached through.
TEST(WindowsIdentityTest, AnOpenFileAndItsPathHaveOneIdentityAnotherFileAnother) {
  TempTree tree;
  const std::string name = tree.Write("usernet.xxx", "x");
  HostFile file(name, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::Read);
  const FileIdentity identity = file.Identity();
  EXPECT_EQ(HostPathIdentity(name), identity);
  // The path is looked at without denying anything, so a deny-all holder does not hide it.
  HostFile holder(tree.Write("other.xxx", "y"), HostOpenMode::ReadExisting,
                  ShareRequest::DenyReadWrite, DosAccess::Read);
  const std::optional<FileIdentity> other = HostPathIdentity(tree.Path("other.xxx"));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(*other, identity);
  EXPECT_EQ(other, holder.Identity());
  EXPECT_EQ(HostPathIdentity(tree.Path("missing.xxx")), std::nullopt);

  FileChannels files{Environment{{}}};
  files.OpenFile(name, 1, 0, FileModes::BinaryReadShared);
  EXPECT_TRUE(files.StillNamesOpenFile(1));
}

// The log must never become another file: a link (a reparse point) in its place is refused,
// as is a second name of any file, read by the run or not.
TEST_F(WindowsFilesTest, AWritingOpenNeverReachesAnotherFile) {
  const std::string status = tree.Write("usernet.xxx", "status");
  files.OpenFile(status, 1, 0, FileModes::BinaryReadShared);
  std::vector<std::string> names;
  if (CreateHardLinkA(tree.Path("second.err").c_str(), status.c_str(), nullptr)) {
    names.push_back("second.err");
  }
  // A link counts only where the system shows it as a reparse point and opens it as one; Wine
  // makes links but opens what they name even when asked for the link itself.
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  const auto linked = [&](const char* link, const std::string& target) {
    return !wine && CreateSymbolicLinkA(tree.Path(link).c_str(), target.c_str(), 0) &&
           (GetFileAttributesA(tree.Path(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  tree.Write("other.txt", "other");
  if (CreateHardLinkA(tree.Path("unread.err").c_str(), tree.Path("other.txt").c_str(), nullptr)) {
    names.push_back("unread.err");
  }
  if (linked("link.err", tree.Path("other.txt"))) names.push_back("link.err");
  if (linked("dangling.err", tree.Path("made.txt"))) names.push_back("dangling.err");
  tree.MakeDirectory("directory.err");
  names.push_back("directory.err");
  for (const std::string& name : names) {
    EXPECT_EQ(ErrorOf([&] { files.OpenFile(tree.Path(name), 3, 0, FileModes::AppendWriteShared); }),
              75)
        << name;
    EXPECT_FALSE(files.IsOpen(3));
    files.CloseFile(3);
  }
  EXPECT_EQ(testing::ReadWholeFile(status), "status");
  EXPECT_EQ(tree.Read("other.txt"), "other");
  EXPECT_FALSE(tree.Exists("made.txt"));
  if (names.size() < 5) GTEST_SKIP() << "links cannot be made here; tested: " << names.size();
}

// A missing file is made only under its own name: a link (a reparse point) there whose target
// is missing is refused before anything is made, and so is one put there while the file was
// made. Wine shows no reparse points, so the system's answers are given here.
TEST(WindowsCreatingOpenTest, ALinkThatLeadsNowhereIsRefusedAndNothingIsMade) {
  struct Case {
    const char* what;
    std::vector<bool> nameIsLink;  // the answers of the looks at the name, in turn
    bool refused;
  };
  for (const Case& c : {Case{"a dangling link", {true}, true},
                        Case{"a link put there meanwhile", {false, true}, true},
                        Case{"a file made meanwhile", {false, false}, false}}) {
    SCOPED_TRACE(c.what);
    int creates = 0;
    std::size_t looks = 0;
    const CreatingOpenCalls calls{[] {
                                    SetLastError(ERROR_FILE_NOT_FOUND);
                                    return INVALID_HANDLE_VALUE;
                                  },
                                  [&] {
                                    ++creates;
                                    SetLastError(ERROR_FILE_EXISTS);
                                    return INVALID_HANDLE_VALUE;
                                  },
                                  [&] { return c.nameIsLink.at(looks++); }};
    try {
      const HANDLE opened = OpenOrCreateNew("C:\\TOLVANE\\Tolvane.cfg", calls);
      EXPECT_FALSE(c.refused);
      EXPECT_EQ(opened, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    } catch (const HostFailure& failure) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(failure.Cause().finding, HostFinding::SymbolicLink);
    }
    EXPECT_EQ(creates, c.nameIsLink.size() > 1 ? 1 : 0);
    EXPECT_EQ(looks, c.nameIsLink.size());
  }
}

// The real system: a missing file is made empty, as a regular file; an existing one is read.
TEST_F(WindowsFilesTest, AMissingFileIsMadeEmptyAsANewFile) {
  const std::string name = tree.Path("Tolvane.cfg");
  files.OpenFile(name, 1, 87, FileModes::RandomReadShared);
  EXPECT_EQ(files.FileLength(1), 0);
  EXPECT_EQ(GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  files.CloseFile(1);
  tree.Write("Tolvane.cfg", "x");
  files.OpenFile(name, 1, 0, FileModes::BinaryReadShared);
  EXPECT_EQ(files.ReadRecord(1, 1, 1), "x");
}

}  // namespace
}  // namespace vigilor
