/*
 * Checks how mount lines, file system magics and Samba's configuration are turned into answers
 * about shares, on literal text and tables, so no real mount is needed. A line is parsed into an
 * entry, the entry's type gives a kind, and the kind with the options decides the warnings and the
 * options worth showing. The kind also decides whether a file gets the fresh read. The walk along
 * a path takes its link reader as an argument, which lets the test record each link it asks for.
 */
#include "host/linux/mount_table.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/file_service.h"

namespace vigilor::linux_host {
namespace {

TEST(MountTableTest, LinesGiveDeviceMountPointTypeAndBothSetsOfOptions) {
  // The doubled backslash leaves \040 in the line, the mount table's escape for a space, so the
  // mount point becomes "/srv/dos c". The optional fields vary in number and end at the lone dash,
  // after which the type stands. The mount's own options come first and the file system's follow
  // after a comma, which is why rw appears twice in the result.
  const auto entry = ParseMountLine(
      "36 35 0:52 / /srv/dos\\040c rw,relatime shared:1 master:2 - nfs4 server:/export "
      "rw,vers=4.2,local_lock=none");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->device, "0:52");
  EXPECT_EQ(entry->mountPoint, "/srv/dos c");
  EXPECT_EQ(entry->type, "nfs4");
  EXPECT_EQ(entry->options, "rw,relatime,rw,vers=4.2,local_lock=none");
  // No optional fields at all, and a line cut short.
  EXPECT_EQ(ParseMountLine("22 1 8:1 / / rw - ext4 /dev/sda1 rw")->type, "ext4");
  // Without the dash there is no type to read, so the line gives no entry rather than a partial
  // one.
  EXPECT_FALSE(ParseMountLine("22 1 8:1 / / rw shared:1"));
  EXPECT_FALSE(ParseMountLine(""));
}

// Every file system whose client may cache what another machine writes, or stall with its
// server, gets the fresh read through the file service; the local ones keep their descriptor.
TEST(MountTableTest, EachMountTypeWhoseClientMayCacheGetsTheFreshRead) {
  struct Case {
    const char* type;
    FileSystemKind kind;
  };
  // The last rows guard against matching by prefix alone: "fusectl" begins like "fuse" and "nfsd"
  // like "nfs", yet both are local. "fuseblk" has no dot after "fuse" and still counts as Fuse.
  const Case cases[] = {
      {"nfs", FileSystemKind::Nfs},          {"nfs4", FileSystemKind::Nfs},
      {"cifs", FileSystemKind::Cifs},        {"smb3", FileSystemKind::Cifs},
      {"smbfs", FileSystemKind::Cifs},       {"fuse.sshfs", FileSystemKind::Fuse},
      {"fuse.rclone", FileSystemKind::Fuse}, {"fuse", FileSystemKind::Fuse},
      {"fuseblk", FileSystemKind::Fuse},     {"9p", FileSystemKind::Network},
      {"ceph", FileSystemKind::Network},     {"glusterfs", FileSystemKind::Network},
      {"ext4", FileSystemKind::Local},       {"btrfs", FileSystemKind::Local},
      {"xfs", FileSystemKind::Local},        {"tmpfs", FileSystemKind::Local},
      {"overlay", FileSystemKind::Local},    {"fusectl", FileSystemKind::Local},
      {"nfsd", FileSystemKind::Local},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(KindOfMountType(row.type), row.kind);
    // Local is the one kind that keeps its descriptor; a new kind of share must answer true here
    // as well.
    EXPECT_EQ(posix::ClientMayCache(KindOfMountType(row.type)), row.kind != FileSystemKind::Local);
  }
}

// Without the mount table (no /proc) the kind comes from statfs's f_type.
TEST(MountTableTest, EachFileSystemMagicWhoseClientMayCacheGetsTheFreshRead) {
  struct Case {
    long magic;
    FileSystemKind kind;
    const char* name;
  };
  // The magics of local file systems have no name, so their expected name is empty and their trace
  // shows nothing. Values such as 0xFF534D42 exceed a signed 32-bit number and need the 64-bit
  // long they are held in.
  const Case cases[] = {
      {0x6969, FileSystemKind::Nfs, "nfs"},          {0xFF534D42, FileSystemKind::Cifs, "cifs"},
      {0xFE534D42, FileSystemKind::Cifs, "smb3"},    {0x517B, FileSystemKind::Cifs, "smbfs"},
      {0x65735546, FileSystemKind::Fuse, "fuse"},    {0x01021997, FileSystemKind::Network, "9p"},
      {0x00C36400, FileSystemKind::Network, "ceph"}, {0xEF53, FileSystemKind::Local, ""},
      {0x01021994, FileSystemKind::Local, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(KindOfMagic(row.magic), row.kind);
    EXPECT_EQ(NameOfMagic(row.magic), row.name);
  }
}

// The mount of a path is found without a request to a share: links are read only on local
// mounts, and the walk stops where it reaches a share.
TEST(MountTableTest, TheMountOfAPathFollowsLocalLinksAndStopsAtAShare) {
  // The last mount is a local one below a share. Reaching it would mean walking through the share,
  // so a path there is answered with /srv/nfs and not with the longest matching mount point.
  const std::vector<MountEntry> mounts = {
      {"8:1", "/", "ext4", ""},
      {"0:50", "/mnt/bbs", "fuse.sshfs", ""},
      {"0:51", "/srv/nfs", "nfs4", ""},
      {"0:52", "/srv/nfs/local", "ext4", ""},
  };
  const std::map<std::string, std::string> links = {
      {"/srv/bbs", "/mnt/bbs/pcb"},  // into the share
      {"/srv/relative", "../mnt/bbs"}, {"/srv/loop", "/srv/loop"},
      {"/srv/home", "/home/sysop"},    {"/mnt/bbs/link", "/srv/never"},  // on the share: never read
  };
  std::vector<std::string> read;
  // Stands in for the reading of links: it notes the path asked for, then gives the link's target,
  // or nothing when the path is no link.
  const LinkReader readLink = [&](const std::string& path) -> std::optional<std::string> {
    read.push_back(path);
    const auto found = links.find(path);
    if (found == links.end()) return std::nullopt;
    return found->second;
  };
  struct Case {
    const char* path;
    const char* mountPoint;
  };
  // For /srv/bbs/USERNET.XXX the link /srv/bbs leads to /mnt/bbs/pcb, which lies on the share
  // /mnt/bbs. The target ../mnt/bbs is taken from the link's own directory /srv, which gives
  // /mnt/bbs too. A mount point matches whole names only, so /mnt/bbsx stays on "/". The link that
  // leads to itself must end the walk with an answer, the mount it lies on.
  const Case cases[] = {
      {"/mnt/bbs/pcb/USERNET.XXX", "/mnt/bbs"}, {"/srv/bbs/USERNET.XXX", "/mnt/bbs"},
      {"/srv/relative/x", "/mnt/bbs"},          {"/mnt/bbs/link/x", "/mnt/bbs"},
      {"/srv/home/USERNET.XXX", "/"},           {"/mnt/bbsx/USERNET.XXX", "/"},
      {"/srv/nfs/local/x", "/srv/nfs"},         {"/srv/loop/x", "/"},
      {"/srv/./bbs/../bbs/x", "/mnt/bbs"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.path);
    // Cleared for each row, so that a look made for one path is not counted against the next.
    read.clear();
    const std::optional<MountEntry> mount = MountOnTheWay(mounts, row.path, readLink);
    ASSERT_TRUE(mount);
    EXPECT_EQ(mount->mountPoint, row.mountPoint);
    for (const std::string& looked : read) {
      // Even the mount point itself must not be read as a link, since that look could already wait
      // for the server.
      EXPECT_FALSE(looked == "/mnt/bbs" || looked.starts_with("/mnt/bbs/")) << looked;
    }
  }
}

// What --check warns of, from the mount table's lines as Linux writes them: each warning's
// start, in order, and the options that matter.
TEST(MountTableTest, MountInfoLinesAgainstTheCheckWarnings) {
  struct Case {
    const char* line;
    std::vector<std::string> warnings;
    const char* options;
  };
  // The start common to all rows, up to the dash. Its own rw and relatime become part of the
  // parsed options but appear in no expected result.
  const std::string prefix = "36 35 0:52 / /srv/bbs rw,relatime shared:1 ";
  // The limits show between rows: without acregmax the default of 60 warns and so does 30, while
  // actimeo=1 or noac brings no such warning. The options that matter come out in a fixed order,
  // not the line's: local_lock=all stands last in the third line but before acregmin in its
  // result. For fuse.sshfs the type alone brings the warnings. On ext4 the same words as a share's
  // options mean nothing.
  const Case cases[] = {
      {"- nfs4 server:/export rw,vers=4.2,rsize=1048576,namlen=255,hard,proto=tcp,timeo=600,"
       "retrans=2,sec=sys,clientaddr=10.0.0.2,local_lock=none,addr=10.0.0.1",
       {"old sizes and names: acregmax=60 (the default)", "old names: lookupcache=all"},
       "vers=4.2,hard,local_lock=none"},
      {"- nfs server:/export rw,vers=3,hard,nolock,nocto,actimeo=1,lookupcache=pos,addr=10.0.0.1",
       {"holds unseen: mounted with nolock", "old bytes: mounted with nocto"},
       "vers=3,hard,nolock,nocto,actimeo=1,lookupcache=pos"},
      {"- nfs4 server:/export rw,vers=4.1,soft,acregmin=3,acregmax=30,lookupcache=positive,"
       "local_lock=all",
       {"holds unseen: mounted with local_lock=all", "old sizes and names: acregmax=30 keeps"},
       "vers=4.1,soft,local_lock=all,acregmin=3,acregmax=30,lookupcache=positive"},
      {"- nfs4 server:/export rw,vers=4.2,hard,noac,lookupcache=none,local_lock=none",
       {},
       "vers=4.2,hard,local_lock=none,noac,lookupcache=none"},
      {"- cifs //server/bbs rw,vers=3.1.1,cache=strict,username=sysop,uid=0,noforceuid,"
       "actimeo=1,closetimeo=1",
       {},
       "vers=3.1.1,cache=strict,actimeo=1"},
      {"- cifs //server/bbs rw,vers=3.0,cache=loose,nobrl,actimeo=30",
       {"holds unseen: mounted with nobrl", "old bytes: mounted with cache=loose",
        "old names and sizes: actimeo=30"},
       "vers=3.0,cache=loose,actimeo=30,nobrl"},
      {"- fuse.sshfs sysop@server:/srv/bbs rw,user_id=0,group_id=0",
       {"holds unseen: fuse.sshfs passes no lock", "old bytes and a stalled server: fuse.sshfs"},
       ""},
      {"- ext4 /dev/sda1 rw,nolock,nobrl,cache=loose", {}, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.line);
    const std::optional<MountEntry> entry = ParseMountLine(prefix + row.line);
    ASSERT_TRUE(entry);
    const FileSystemKind kind = KindOfMountType(entry->type);
    const std::vector<std::string> warnings = ShareWarnings(kind, entry->type, entry->options);
    // Must stop the test on a mismatch, because the loop below uses the same index in both lists.
    ASSERT_EQ(warnings.size(), row.warnings.size());
    for (std::size_t at = 0; at < warnings.size(); ++at) {
      EXPECT_TRUE(warnings[at].starts_with(row.warnings[at])) << warnings[at];
      // Each says the setting that removes it.
      EXPECT_NE(warnings[at].find("; "), std::string::npos) << warnings[at];
    }
    EXPECT_EQ(OptionsThatMatter(kind, entry->options), row.options);
  }
}

// The shares of `testparm -s`'s answer that hold a file, by their paths.
TEST(MountTableTest, SambaSharesThatHoldAFile) {
  // Each section tests one rule: the path under [global] is no share, [homes] has no path,
  // /srv/bbs/ ends in a slash, the path of [pcb] ends in a carriage return, %U is not filled in,
  // and pathname is a different key from path.
  const std::string configuration =
      "# Global parameters\n[global]\n\tpath = /srv\n\tkernel oplocks = No\n\n"
      "[homes]\n\tbrowseable = No\n\n[bbs]\n\tpath = /srv/bbs/\n\tread only = No\n\n"
      "[pcb]\n\tpath = /srv/bbs/pcb\r\n[users]\n\tpath = /home/%U\n[bbsx]\n\tpath = /srv/bbsx\n"
      "[pathless]\n\tpathname = /srv/bbs\n";
  struct Case {
    const char* path;
    std::vector<std::string> shares;
  };
  // A file below nested shares is held by both, in the order of the configuration. /srv/bbsx/a is
  // not below /srv/bbs, as the match ends at a slash. /srv/other lies only below the [global] path
  // and so in no share.
  const Case cases[] = {
      {"/srv/bbs/pcb/USERNET.XXX", {"bbs", "pcb"}},
      {"/srv/bbs/Tolvane.cfg", {"bbs"}},
      {"/srv/bbsx/a", {"bbsx"}},
      {"/srv/other", {}},
      {"/home/sysop/x", {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(SambaSharesHolding(configuration, row.path), row.shares);
  }
  EXPECT_TRUE(SambaSharesHolding("", "/srv/bbs/x").empty());
  // The warning names every share it is given, each in brackets with a comma between them.
  EXPECT_TRUE(SambaWarning({"bbs", "pcb"})
                  .starts_with("holds unseen: Samba on this machine shares the file ([bbs], "
                               "[pcb]): its clients' deny modes stay inside Samba"));
}

}  // namespace
}  // namespace vigilor::linux_host
