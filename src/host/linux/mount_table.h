// The mount table of Linux as /proc/self/mountinfo gives it, and what a mount's options say
// about the locks through which the nodes' holds are seen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Why the nodes' holds cannot be seen on a file system of this kind mounted with these
// options (locks kept on this machine alone, or not sent to the server); empty when nothing
// is known against them.
std::string HoldsUnseen(FileSystemKind kind, const std::string& options);

}  // namespace vigilor::linux_host
