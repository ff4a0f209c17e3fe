#include "host/host_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "dos/environment.h"
#include "dos/run_time_error.h"
#include "support/error_of.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

using testing::TempTree;

using testing::ErrorOf;

TEST(HostFileTest, TheIdentityOfAnOpenFileShowsWhenItsPathWasReplaced) {
  TempTree tree;
  const std::string path = tree.Write("USERNET.XXX", "old");
  HostFile open(path, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::Read);
  EXPECT_EQ(HostPathIdentity(path), open.Identity());
  // The new file is made while the old one still exists, so the two cannot share an inode number.
  // The rename then swaps the path over, and the open file goes on reading the old content.
  const std::string replacement = tree.Write("USERNET.NEW", "new");
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  EXPECT_NE(HostPathIdentity(path), open.Identity());
  EXPECT_EQ(open.ReadAt(0, 3), "old");
  EXPECT_EQ(HostPathIdentity(tree.Path("missing")), std::nullopt);
}

// A deny mode is announced on the sharing byte while the file is open, so that another opener
// (a second open here) sees the conflict; deny none announces nothing.
TEST(HostFileTest, ADenyModeRefusesTheOpensItDeniesUntilTheFileCloses) {
  TempTree tree;
  const std::string path = tree.Write("TOLVANE.ERR", "x");
  struct Case {
    HostOpenMode holderMode;
    ShareRequest share;
    // The error expected from a second open for reading, and below it for writing; 0 means that
    // the open succeeds.
    int readError;
    int writeError;
  };
  // DenyRead turns the writer away as well, just like DenyReadWrite. DenyWrite lets the reader in,
  // so its row expects 0 and 70.
  for (const Case& c : {Case{HostOpenMode::Appending, ShareRequest::DenyReadWrite, 70, 70},
                        Case{HostOpenMode::Appending, ShareRequest::DenyRead, 70, 70},
                        Case{HostOpenMode::ReadExisting, ShareRequest::DenyWrite, 0, 70},
                        Case{HostOpenMode::Appending, ShareRequest::DenyNone, 0, 0}}) {
    HostFile holder(path, c.holderMode, c.share, DosAccess::ReadWrite);
    // Classic locks of one process do not conflict with each other, so a refusal here shows that
    // the hold belongs to the open file, not to the process. The temporary file closes at once and
    // leaves nothing behind for the next probe.
    EXPECT_EQ(ErrorOf([&] {
                HostFile(path, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::Read);
              }),
              c.readError);
    EXPECT_EQ(ErrorOf([&] {
                HostFile(path, HostOpenMode::Appending, ShareRequest::DenyNone, DosAccess::Write);
              }),
              c.writeError);
    EXPECT_EQ(HostCanOpenForReading(path), c.readError == 0);
    // The object is still alive here: closing must itself give up the hold, without waiting for
    // the destructor.
    holder.Close();
    EXPECT_TRUE(HostCanOpenForReading(path));
  }
}

// Whether another process finds a lock on the sharing byte of the file at path.
bool AnotherProcessSeesTheSharingByteLocked(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int descriptor = open(path.c_str(), O_RDONLY);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x100000000LL;
    lock.l_len = 1;
    const bool locked =
        descriptor >= 0 && fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    _exit(locked ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The lowest descriptor free now.
int LowestFreeDescriptor() {
  const int descriptor = dup(0);
  close(descriptor);
  return descriptor;
}

// Where a lock belongs to the process, any close of the file would drop it: the deny mode
// stays shown while the program's other opens and looks at the file come and go, and those
// looks leave no descriptors behind however often they come.
TEST(HostFileTest, ADenyModeStaysShownWhileOtherOpensOfTheFileComeAndGo) {
  TempTree tree;
  const std::string path = tree.Write("TOLVANE.CFG", "x");
  HostFile holder(path, HostOpenMode::ReadExisting, ShareRequest::DenyWrite, DosAccess::Read);
  ASSERT_TRUE(AnotherProcessSeesTheSharingByteLocked(path));
  HostFile(path, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::Read).Close();
  const int lowestFree = LowestFreeDescriptor();
  for (int look = 0; look < 20; ++look) {
    EXPECT_TRUE(HostCanOpenForReading(path));
    EXPECT_TRUE(HostShareInstalled(path));
    EXPECT_FALSE(HostFileHolders(path).empty());
    HostFile(path, HostOpenMode::ReadExisting, ShareRequest::DenyWrite, DosAccess::Read).Close();
  }
  EXPECT_EQ(LowestFreeDescriptor(), lowestFree);
  EXPECT_TRUE(AnotherProcessSeesTheSharingByteLocked(path));
  holder.Close();
  EXPECT_FALSE(AnotherProcessSeesTheSharingByteLocked(path));
  EXPECT_TRUE(HostFileHolders(path).empty());
}

TEST(HostFileTest, AClosedFileIsABadFileNumber) {
  TempTree tree;
  HostFile file(tree.Write("a", "x"), HostOpenMode::ReadExisting, ShareRequest::DenyNone,
                DosAccess::Read);
  file.Close();
  EXPECT_EQ(ErrorOf([&] { file.ReadAt(0, 1); }), ErrorNumbers::BadFileNumber);
  // A HostFile that was never opened behaves like a closed one.
  EXPECT_EQ(ErrorOf([&] { HostFile().Size(); }), ErrorNumbers::BadFileNumber);
  file.Close();  // closing again does nothing
}

// The host answers with what it found and why, in its own terms: no run-time error number.
TEST(HostFileTest, AFailedOpenSaysWhichCallFoundWhat) {
  TempTree tree;
  const std::string directory = tree.Path("NODE3");
  std::filesystem::create_directories(directory);
  const std::string fifo = tree.Path("fifo");
  // Opening a FIFO for reading normally blocks until a writer comes, so a host that did not look
  // out for it would hang this test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = tree.Path("TOLVANE.ERR");
  // The target exists, so the refusal is about the link itself and not about a dangling path.
  std::filesystem::create_symlink(tree.Write("elsewhere", ""), link);
  struct Case {
    std::string path;
    HostOpenMode mode;
    HostCause cause;
  };
  // Errno is 0 where the host itself turned down what it found, and set where the system call
  // failed.
  const Case cases[] = {
      {tree.Path("missing"),
       HostOpenMode::ReadExisting,
       {HostCall::Open, tree.Path("missing"), ENOENT, HostFinding::None, {}}},
      {directory,
       HostOpenMode::ReadExisting,
       {HostCall::Open, directory, 0, HostFinding::Directory, {}}},
      {fifo, HostOpenMode::ReadExisting, {HostCall::Open, fifo, 0, HostFinding::Fifo, {}}},
      {link, HostOpenMode::Appending, {HostCall::Open, link, 0, HostFinding::SymbolicLink, {}}},
  };
  for (const Case& c : cases) {
    try {
      const HostFile opened(c.path, c.mode, ShareRequest::DenyNone, DosAccess::Read);
      ADD_FAILURE() << c.path << " opened";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(CauseText(failure.Cause()), CauseText(c.cause));
      // Compared on its own because the text for a finding leaves errno out, so a stray value
      // would not show there.
      EXPECT_EQ(failure.Cause().error, c.cause.error) << c.path;
    }
  }
}

// A missing file is made only as a new regular file of its own name: a link there that leads
// nowhere is refused, and the file it names is not made; a link to a file reads that file.
TEST(HostFileTest, AFileIsCreatedOnlyUnderItsOwnNameNeverThroughALink) {
  TempTree tree;
  tree.Write("elsewhere/real.cfg", "x");
  for (const char* package : {"dangling", "linked", "loop"}) tree.MakeDirectory(package);
  std::filesystem::create_symlink("../elsewhere/made.cfg", tree.Path("dangling/Tolvane.cfg"));
  std::filesystem::create_symlink("../elsewhere/real.cfg", tree.Path("linked/Tolvane.cfg"));
  std::filesystem::create_symlink("Tolvane.cfg", tree.Path("loop/Tolvane.cfg"));
  const auto open = [&](const std::string& relative) {
    HostFile file(tree.Path(relative), HostOpenMode::ReadCreating, ShareRequest::DenyNone,
                  DosAccess::ReadWrite);
    return file.ReadAt(0, 10);
  };
  tree.MakeDirectory("missing");
  EXPECT_EQ(open("missing/Tolvane.cfg"), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(
      std::filesystem::symlink_status(tree.Path("missing/Tolvane.cfg"))));
  EXPECT_EQ(open("linked/Tolvane.cfg"), "x");
  struct Case {
    const char* path;
    long error;
    HostFinding finding;
  };
  for (const Case& c : {Case{"dangling/Tolvane.cfg", 0, HostFinding::SymbolicLink},
                        Case{"loop/Tolvane.cfg", ELOOP, HostFinding::None}}) {
    try {
      open(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(failure.Cause().error, c.error) << c.path;
      EXPECT_EQ(failure.Cause().finding, c.finding) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(tree.Path(c.path)));
  }
  EXPECT_FALSE(tree.Exists("elsewhere/made.cfg"));
}

TEST(HostFileTest, PathEntriesAreSeparatedByColons) {
  EXPECT_EQ(PathListSeparator(), ':');
}

}  // namespace
}  // namespace vigilor
