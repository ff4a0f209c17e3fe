// The mount table of Linux as /proc/self/mountinfo gives it, and what a mount's options say
// about the locks through which the nodes' holds are seen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_facts.h"

namespace vigilor::linux_host {

// One line of /proc/self/mountinfo, the fields the check reads.
struct MountEntry {
  std::string device;  // "major:minor"
  std::string mountPoint;
  std::string type;
  std::string options;  // the mount's own and the file system's, joined by ","
};

// "36 35 98:0 /root /mnt rw,noatime master:1 - ext4 /dev/sda1 rw,errors=continue"; none for a
// line without those fields.
std::optional<MountEntry> ParseMountLine(const std::string& line);

// The kind of a file system by its type in the mount table ("nfs4", "cifs", "fuse.sshfs"):
// every client that may cache what another machine writes, or stall when its server stops
// answering, is other than local.
FileSystemKind KindOfMountType(std::string_view type);
// The same by statfs's f_type, for a system without the mount table; its name, or empty for
// a local one.
FileSystemKind KindOfMagic(long magic);
std::string_view NameOfMagic(long magic);

// The mount table, from /proc/self/mountinfo; empty where it cannot be read.
std::vector<MountEntry> ReadMountTable();

// What a link on the way says: its target, or none for an entry that is no link (or missing).
using LinkReader = std::function<std::optional<std::string>(const std::string&)>;
// The mount that holds an absolute path, found from the table and without a request to any
// file system the table names as other than local: the path is followed component by
// component, a link read (readLink) only while it lies on a local mount, and the walk stops at
// the first component that lies on another kind. Lexical beyond what it follows. None where
// the table holds no mount for the path.
std::optional<MountEntry> MountOnTheWay(const std::vector<MountEntry>& mounts,
                                        const std::string& path, const LinkReader& readLink);

// What a share of this kind mounted with these options hides from the program, one warning
// each, with the setting that removes it: the nodes' holds (locks kept on this machine alone,
// not sent to the server, or never passed on by a FUSE file system), and old bytes or names (a
// cache kept longer than the wait's confirmation pause, revalidation off). Empty for a local
// file system.
std::vector<std::string> ShareWarnings(FileSystemKind kind, const std::string& type,
                                       const std::string& options);
// The shares of a Samba configuration as `testparm -s` writes it whose path holds the
// absolute path given (a resolved one); their names, in the configuration's order.
std::vector<std::string> SambaSharesHolding(std::string_view configuration,
                                            const std::string& path);
// The warning for a file in such shares: their clients' deny modes stay inside Samba.
std::string SambaWarning(const std::vector<std::string>& shares);

// The options of the mount that decide what the program sees there, as the table gives them
// ("vers=4.2,hard,acregmax=60,local_lock=none"); empty where none is shown.
std::string OptionsThatMatter(FileSystemKind kind, const std::string& options);

}  // namespace vigilor::linux_host
