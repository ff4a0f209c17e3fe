// A directory of the test's tree served through a real FUSE share (support/caching_share.c,
// which caches as sshfs does), mounted over the directory itself in a mount namespace of the
// test's own: the program reaches the files through the share, while the test writes them "on
// the server", beneath the mount, through a descriptor of the directory taken before. WhyNot()
// says why the share cannot be had (no root, no /dev/fuse, no libfuse3 at build time).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/private_mounts.h"

namespace vigilor::testing {

class CachingShare {
 public:
  explicit CachingShare(const std::string& directory) : directory_(directory) {
#if !defined(VIGILOR_CACHING_SHARE)
    whyNot_ = "the tests were built without libfuse3";
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      whyNot_ = "no /dev/fuse";
      return;
    }
    if (!mounts_.Entered()) {
      whyNot_ = mounts_.WhyNot();
      return;
    }
    beneath_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    server_ = ::fork();
    if (server_ == 0) {
      if (::chdir(directory.c_str()) != 0) _exit(126);
      ::execl(VIGILOR_CACHING_SHARE, VIGILOR_CACHING_SHARE, directory.c_str(),
              static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 500 && !Mounted(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Mounted()) whyNot_ = "the share did not mount on " + directory;
#endif
  }
  ~CachingShare() {
    if (server_ > 0) {
      ::kill(server_, SIGCONT);
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    if (!directory_.empty()) ::umount2(directory_.c_str(), MNT_DETACH);
    if (beneath_ >= 0) ::close(beneath_);
  }
  CachingShare(const CachingShare&) = delete;
  CachingShare& operator=(const CachingShare&) = delete;

  bool Serving() const {
    return whyNot_.empty();
  }
  const std::string& WhyNot() const {
    return whyNot_;
  }
  // The name of a file of the directory as the server sees it, beneath the mount.
  std::string OnServer(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(beneath_) + "/" + name;
  }
  // The server stops answering, and answers again.
  void Stop() const {
    ::kill(server_, SIGSTOP);
  }
  void Resume() const {
    ::kill(server_, SIGCONT);
  }

 private:
  bool Mounted() const {
    struct statfs system {};
    constexpr long FuseMagic = 0x65735546;
    return ::statfs(directory_.c_str(), &system) == 0 && system.f_type == FuseMagic;
  }

  PrivateMounts mounts_;
  std::string directory_;
  std::string whyNot_;
  int beneath_ = -1;
  pid_t server_ = -1;
};

}  // namespace vigilor::testing
