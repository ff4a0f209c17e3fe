// A btrfs file system of the test's own: an image file in a directory of the test's, made with
// mkfs.btrfs and mounted (through a loop device, let go with the mount) in the test's private
// mount namespace, with subvolumes in it. btrfs numbers inodes per subvolume and shows all of
// them under the superblock's one device in /proc/locks, so two files of two subvolumes can
// look the same there. Ready() is false without root, btrfs-progs or btrfs in the kernel, and
// WhyNot() says which, for the test's skip message.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/private_mounts.h"

namespace vigilor::testing {

class BtrfsImage {
 public:
  // Subvolumes are paths below the mount, made in the order given (a nested one after the one
  // that holds it).
  BtrfsImage(PrivateMounts& mounts, const std::string& directory,
             const std::vector<std::string>& subvolumes)
      : mountPoint_(directory + "/btrfs") {
    std::string said;
    if (!mounts.Entered()) {
      whyNot_ = mounts.WhyNot();
      return;
    }
    if (!PrivateMounts::RunCommand("command -v mkfs.btrfs && command -v btrfs", said)) {
      whyNot_ = "mkfs.btrfs or btrfs is not installed (btrfs-progs)";
      return;
    }
    // Sparse: the file system takes a few megabytes of the image's 128 MiB.
    const std::string image = directory + "/btrfs.img";
    const int file = ::open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    const bool sized = file >= 0 && ::ftruncate(file, off_t{128} << 20) == 0;
    if (file >= 0) ::close(file);
    said.clear();
    if (!sized || !PrivateMounts::RunCommand("mkfs.btrfs -q -f '" + image + "' 2>&1", said)) {
      whyNot_ = "cannot make a btrfs image: " + said;
      return;
    }
    std::filesystem::create_directory(mountPoint_);
    if (!mounts.MountImage(image, mountPoint_, "btrfs")) {
      whyNot_ = mounts.WhyNot();
      return;
    }
    for (const std::string& subvolume : subvolumes) {
      said.clear();
      if (!PrivateMounts::RunCommand("btrfs subvolume create '" + Path(subvolume) + "' 2>&1",
                                     said)) {
        whyNot_ = "cannot make the subvolume " + subvolume + ": " + said;
        return;
      }
    }
  }

  // Its mount point is let go at once, so that the tree that holds it can be removed; the file
  // system stays while a bind of it lives.
  ~BtrfsImage() { ::umount2(mountPoint_.c_str(), MNT_DETACH); }
  BtrfsImage(const BtrfsImage&) = delete;
  BtrfsImage& operator=(const BtrfsImage&) = delete;

  bool Ready() const { return whyNot_.empty(); }
  const std::string& WhyNot() const { return whyNot_; }
  std::string Path(const std::string& relative) const { return mountPoint_ + "/" + relative; }

 private:
  std::string mountPoint_;
  std::string whyNot_;
};

}  // namespace vigilor::testing
