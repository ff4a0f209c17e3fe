// The sharing byte of DOS emulators, as every POSIX system can lock it: where it lies, a lock
// of one byte, and how a file system without working locks answers. The lock commands
// themselves (classic, or Linux's open file description locks) are the member's.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include "host/host_file.h"
#include "host/posix/system_calls.h"

namespace vigilor::posix {

// DOS emulators mark a deny mode with a lock on this byte, past any data.
constexpr off_t SharingByte = 0x100000000LL;
// A byte that no sharing convention uses, for the test that locks work at all.
constexpr off_t ProbeByte = 0x7FFFFFFF00000000LL;

// How file systems without working locks answer a lock call.
inline bool LocksUnsupported(int error) {
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == EIO;
}

// Every lock call goes through here: fcntl with the member's lock command.
inline int LockCall(int descriptor, int command, struct flock& lock) {
  return RetryAfterSignal([&] { return ::fcntl(descriptor, command, &lock); });
}

inline struct flock OneByte(short type, off_t offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  lock.l_pid = 0;
  return lock;
}

// The lock on the sharing byte that shows a deny mode: a write lock denies every open, a read
// lock an open that writes; F_UNLCK for a mode that denies nothing.
inline short ShareLockType(ShareRequest share) {
  if (share == ShareRequest::DenyReadWrite || share == ShareRequest::DenyRead) return F_WRLCK;
  if (share == ShareRequest::DenyWrite) return F_RDLCK;
  return F_UNLCK;
}

// The lock that an open finds in its way: any lock refuses an open that writes, a write lock
// one that reads.
inline short ProbeLockType(bool writing) {
  return writing ? F_WRLCK : F_RDLCK;
}

}  // namespace vigilor::posix
