// A second process that takes something (a lock, a mark) and holds it until it is released:
// the child runs take(), tells the parent whether it worked, waits for the release (the parent
// closing its pipe, or the parent's end), runs letGo() and exits. The pipes close on exec, so
// a program started later cannot keep the holder (and what it holds) alive. Given a command
// name, the child takes it (as /proc/PID/comm shows it) before it takes anything.
#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>

namespace vigilor::testing {

class HoldingProcess {
 public:
  HoldingProcess(const std::function<bool()>& take, const std::function<void()>& letGo,
                 const std::string& what, const std::string& command = {}) {
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      // Only its own pipe ends stay open: a holder forked later must not keep an earlier
      // holder's release pipe open, or releasing the earlier one would wait forever.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready[1] && fd != release[0]) close(fd);
      }
      if (!command.empty()) prctl(PR_SET_NAME, command.c_str(), 0, 0, 0);
      const char status = take() ? 'y' : 'n';
      if (::write(ready[1], &status, 1) != 1) _exit(2);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      letGo();
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releaseWrite_ = release[1];
    char status = 'n';
    const bool told = read(ready[0], &status, 1) == 1;
    close(ready[0]);
    if (!told || status != 'y') {
      Release();
      throw std::runtime_error("the holder could not take " + what);
    }
  }
  ~HoldingProcess() { Release(); }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  // The process that holds, while it does.
  pid_t Pid() const { return child_; }

  // The child lets go and ends.
  void Release() {
    if (releaseWrite_ >= 0) close(releaseWrite_);
    releaseWrite_ = -1;
    if (child_ > 0) waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  // The child dies at once, without letting go of anything but what the system takes away.
  void Kill() {
    if (child_ > 0) kill(child_, SIGKILL);
    Release();
  }

 private:
  pid_t child_ = -1;
  int releaseWrite_ = -1;
};

}  // namespace vigilor::testing
