// The fuzz targets run on a host without /proc/locks, as a host without /proc is: dosemu2's
// marks are then not looked at, and none is found, which is what the look finds for the fuzz
// tree's files anyway (no emulator ever opened them). What the look costs grows with the locks
// held anywhere on the machine and nothing of it depends on an input, so a target does not pay
// it at every open. Every other open goes to the system unchanged.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

int OpenUnlessLocks(const char* path, int flags, va_list arguments) {
  // The mode is there only with O_CREAT or O_TMPFILE, promoted to int as it was passed.
  const int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, int) : 0;
  if (std::strcmp(path, "/proc/locks") == 0) {
    errno = ENOENT;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int descriptor = OpenUnlessLocks(path, flags, arguments);
  va_end(arguments);
  return descriptor;
}
