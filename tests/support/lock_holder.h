// A second process that holds a lock on a file's sharing byte (offset 0x100000000), the way a
// DOS emulator marks a deny mode, until it is released: real sharing conflicts for tests. The
// pipes close on exec, so a program started later cannot keep the holder (and its lock) alive.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace vigilor::testing {

enum class LockKind { DenyRead, DenyWrite };  // a write lock, a read lock
enum class LockStyle { OpenFileDescription, Classic };

class LockHolder {
 public:
  LockHolder(const std::string& path, LockKind kind,
             LockStyle style = LockStyle::OpenFileDescription) {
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
      const bool write = kind == LockKind::DenyRead;
      const int descriptor = open(path.c_str(), write ? O_RDWR : O_RDONLY);
      struct flock lock {};
      lock.l_type = write ? F_WRLCK : F_RDLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = 0x100000000LL;
      lock.l_len = 1;
      const int command = style == LockStyle::Classic ? F_SETLKW : F_OFD_SETLKW;
      const char status = descriptor >= 0 && fcntl(descriptor, command, &lock) == 0 ? 'y' : 'n';
      if (::write(ready[1], &status, 1) != 1) _exit(2);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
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
      throw std::runtime_error("the lock holder could not lock " + path);
    }
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Ends the child, and with it the lock.
  void Release() {
    if (releaseWrite_ >= 0) close(releaseWrite_);
    releaseWrite_ = -1;
    if (child_ > 0) waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int releaseWrite_ = -1;
};

}  // namespace vigilor::testing
