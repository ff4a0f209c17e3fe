/* Preloaded into the built program by the tests (LD_PRELOAD): every file-lock call fails with
 * ENOLCK, as on a file system without lock support, so that the run without file sharing can
 * be shown on any machine. Every other fcntl command goes through unchanged. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

typedef int (*FcntlCall)(int, int, ...);

enum Argument { LockCommand, NoArgument, IntArgument, PointerArgument };

/* What a command takes, so that it is passed on as it came. */
static enum Argument ArgumentOf(int command) {
  switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
      return LockCommand;
    case F_GETFD:
    case F_GETFL:
    case F_GETOWN:
    case F_GETSIG:
    case F_GETLEASE:
    case F_GETPIPE_SZ:
    case F_GET_SEALS:
      return NoArgument;
    case F_DUPFD:
    case F_DUPFD_CLOEXEC:
    case F_SETFD:
    case F_SETFL:
    case F_SETOWN:
    case F_SETSIG:
    case F_SETLEASE:
    case F_NOTIFY:
    case F_SETPIPE_SZ:
    case F_ADD_SEALS:
      return IntArgument;
    default:
      return PointerArgument;
  }
}

static int Interposed(FcntlCall* next, const char* name, int descriptor, int command,
                      va_list arguments) {
  const enum Argument argument = ArgumentOf(command);
  if (argument == LockCommand) {
    errno = ENOLCK;
    return -1;
  }
  if (*next == 0) {
    /* A function pointer from dlsym's object pointer, as POSIX allows and ISO C does not. */
    union {
      void* object;
      FcntlCall function;
    } found;
    found.object = dlsym(RTLD_NEXT, name);
    *next = found.function;
  }
  if (*next == 0) {
    errno = ENOSYS;
    return -1;
  }
  if (argument == NoArgument) return (*next)(descriptor, command);
  if (argument == IntArgument) return (*next)(descriptor, command, va_arg(arguments, int));
  return (*next)(descriptor, command, va_arg(arguments, void*));
}

static FcntlCall nextFcntl;

int fcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const int result = Interposed(&nextFcntl, "fcntl", descriptor, command, arguments);
  va_end(arguments);
  return result;
}

/* glibc's name for fcntl where off_t is 64 bits wide: the same call, whichever name the
 * program was built to use. */
int fcntl64(int descriptor, int command, ...) __attribute__((alias("fcntl")));
