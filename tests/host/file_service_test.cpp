// The file service asked directly, on files of the test's own tree: what its requests answer
// must be what the host's own calls answer, the causes and holders of a failure included, and
// a look at the name opens it afresh only while it names the file opened first.
#include "host/posix/file_service.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "host/host_file.h"
#include "support/lock_holder.h"
#include "support/temp_tree.h"

namespace vigilor {
namespace {

using testing::LockHolder;
using testing::LockKind;
using testing::LockStyle;
using testing::TempTree;

// Handed to each request as the facts of its mount. The trees are plain temporary directories, but
// the Fuse kind is one whose client may cache, so the requests are put as they would be for a
// share.
const posix::MountFacts Share{FileSystemKind::Fuse, "fuse.test", "/share", ""};

// Runs the call and hands back the cause its HostFailure carried. A call that succeeds marks the
// test as failed and yields an empty cause, so the caller's comparisons still run. An exception of
// another type passes through.
HostCause CauseOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HostFailure& failure) {
    return failure.Cause();
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(FileServiceTest, AServedFileIsReadThroughTheFreshOpenWhileItsNameNamesIt) {
  TempTree tree;
  const std::string path = tree.Write("USERNET.XXX", "old status");
  FileIdentity identity;
  // The open also fills in identity, the mark by which the later looks tell the file opened first
  // from one that took its name.
  const posix::ServedHandle file = posix::ServedOpen(
      path, Share, HostOpenMode::ReadExisting, ShareRequest::DenyNone, DosAccess::Read, identity);
  EXPECT_EQ(HostPathIdentity(path), identity);
  std::string data;
  // Offset 4 skips "old " and the 6 bytes from there are "status", the end of the 10-byte file.
  posix::ServedRead(file, path, 4, 6, data);
  EXPECT_EQ(data, "status");
  EXPECT_EQ(posix::ServedSize(file, path), 10);
  const std::optional<NamedFile> same = posix::ServedRenew(file, path);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->identity, identity);
  EXPECT_EQ(same->size, 10);
  // Renamed over: the look names the new file, and the reads stay with the file opened first.
  const std::string replacement = tree.Write("USERNET.NEW", "a new file, longer");
  // The rename puts another file under the name in one step. The first file has no name left and
  // lives on only through the open handle.
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  const std::optional<NamedFile> other = posix::ServedRenew(file, path);
  ASSERT_TRUE(other);
  EXPECT_NE(other->identity, identity);
  EXPECT_EQ(other->size, 18);
  // Bytes 0 to 2 of the first file are "old"; a handle that had moved to the new file would give
  // "a n".
  posix::ServedRead(file, path, 0, 3, data);
  EXPECT_EQ(data, "old");
  std::filesystem::remove(path);
  // A name that is gone gives an empty answer, not a failure.
  EXPECT_FALSE(posix::ServedRenew(file, path));
  posix::ServedClose(file, path, false);
  // The handle keeps its closed state, so a later request on it fails with a finding of its own.
  EXPECT_EQ(CauseOf([&] { posix::ServedSize(file, path); }).finding, HostFinding::NotOpen);
}

TEST(FileServiceLinuxTest, TheServicesFailuresAreTheHostsOwn) {
  TempTree tree;
  FileIdentity identity;
  const HostCause missing = CauseOf([&] {
    posix::ServedOpen(tree.Path("missing"), Share, HostOpenMode::ReadExisting,
                      ShareRequest::DenyNone, DosAccess::Read, identity);
  });
  EXPECT_EQ(missing.call, HostCall::Open);
  EXPECT_EQ(missing.path, tree.Path("missing"));
  EXPECT_EQ(missing.error, ENOENT);
  // Writing a file below it is what makes "dir" exist as a directory.
  tree.Write("dir/file", "x");
  EXPECT_EQ(CauseOf([&] {
              posix::ServedOpen(tree.Path("dir"), Share, HostOpenMode::ReadExisting,
                                ShareRequest::DenyNone, DosAccess::Read, identity);
            }).finding,
            HostFinding::Directory);
  // A refused open carries its holders: the process of a classic lock and its name.
  const std::string held = tree.Write("Tolvane.cfg", "x");
  // The lock must outlast every check below, so the holder stays in scope to the end of the test.
  // The classic style matters because such a lock tells the process that owns it.
  const LockHolder holder(held, LockKind::DenyRead, LockStyle::Classic, "nodeholder");
  const HostCause refused = CauseOf([&] {
    posix::ServedOpen(held, Share, HostOpenMode::ReadExisting, ShareRequest::DenyNone,
                      DosAccess::Read, identity);
  });
  EXPECT_EQ(refused.finding, HostFinding::HeldByAnother);
  EXPECT_EQ(refused.holders,
            FileHolders({{HoldKind::ClassicLock, holder.Pid(), "nodeholder", true, {}}}));
  // Asked without an open, the holders must be the same list that the refused open carried.
  EXPECT_EQ(posix::ServedFileHolders(held, Share), refused.holders);
  EXPECT_FALSE(posix::ServedCanOpenForReading(held, Share));
}

TEST(FileServiceTest, TheLooksAtNamesAnswerAsTheHostsOwn) {
  TempTree tree;
  const std::string file = tree.Write("pcb/PCBOARD.DAT", "x");
  tree.Write("pcb/USERNET.XXX", "y");
  std::set<std::string> names;
  // A listing returns its failure instead of throwing it, so no value here means success. The
  // names go into a set because a directory gives them in no fixed order.
  EXPECT_FALSE(posix::ServedList(tree.Path("pcb"), Share,
                                 [&](std::string_view name) { names.emplace(name); }));
  EXPECT_EQ(names, (std::set<std::string>{"PCBOARD.DAT", "USERNET.XXX"}));
  const std::optional<HostCause> failure =
      posix::ServedList(tree.Path("none"), Share, [](std::string_view) {});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->call, HostCall::List);
  EXPECT_EQ(failure->error, ENOENT);
  EXPECT_TRUE(posix::ServedEntryExists(file, Share));
  EXPECT_FALSE(posix::ServedEntryExists(tree.Path("pcb/none"), Share));
  // The entry "none" is missing but its directory "pcb" is there: this request answers for the
  // directory alone.
  EXPECT_TRUE(posix::ServedHoldingDirectoryExists(tree.Path("pcb/none"), Share));
  EXPECT_TRUE(posix::ServedCanOpenForReading(file, Share));
  EXPECT_EQ(posix::ServedNamedFile(file, Share)->identity, HostPathIdentity(file));
  EXPECT_EQ(posix::ServedResolvedPath(tree.Path("pcb/../pcb/PCBOARD.DAT"), Share),
            std::filesystem::canonical(file).string());
}

}  // namespace
}  // namespace vigilor
