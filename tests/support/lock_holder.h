// A second process that holds a lock on a file's sharing byte (offset 0x100000000), the way a
// DOS emulator marks a deny mode, until it is released: real sharing conflicts for tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/holding_process.h"

namespace vigilor::testing {

enum class LockKind { DenyRead, DenyWrite };  // a write lock, a read lock
enum class LockStyle { OpenFileDescription, Classic };

class LockHolder {
 public:
  LockHolder(const std::string& path, LockKind kind,
             LockStyle style = LockStyle::OpenFileDescription, const std::string& command = {})
      : process_([&] { return Lock(path, kind, style); }, [] {}, "a lock on " + path, command) {}

  pid_t Pid() const { return process_.Pid(); }
  // Ends the child, and with it the lock.
  void Release() { process_.Release(); }

 private:
  static bool Lock(const std::string& path, LockKind kind, LockStyle style) {
    const bool write = kind == LockKind::DenyRead;
    const int descriptor = open(path.c_str(), write ? O_RDWR : O_RDONLY);
    struct flock lock {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x100000000LL;
    lock.l_len = 1;
    const int command = style == LockStyle::Classic ? F_SETLKW : F_OFD_SETLKW;
    return descriptor >= 0 && fcntl(descriptor, command, &lock) == 0;
  }

  HoldingProcess process_;
};

}  // namespace vigilor::testing
