/* Preloaded into the built program by the tests (LD_PRELOAD): one read of one file fails, with
 * EACCES by default, as a read that another's byte-range lock refuses does on a CIFS mount, or
 * with the error number VIGILOR_REFUSED_ERRNO gives. The file is the one VIGILOR_REFUSED_FILE
 * names (by device and inode, whatever name the program opened); the read refused is its
 * VIGILOR_REFUSED_READ-th pread, counted from 1. Every other call goes through unchanged. */
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*PreadCall)(int, void*, size_t, off_t);
typedef ssize_t (*Pread64Call)(int, void*, size_t, off64_t);

static long readsOfTheFile;

/* True when this read is the one to refuse. */
static int Refused(int descriptor) {
  const char* path = getenv("VIGILOR_REFUSED_FILE");
  const char* refusedRead = getenv("VIGILOR_REFUSED_READ");
  struct stat file;
  struct stat named;
  if (path == 0 || refusedRead == 0 || fstat(descriptor, &file) != 0 || stat(path, &named) != 0 ||
      file.st_dev != named.st_dev || file.st_ino != named.st_ino) {
    return 0;
  }
  return ++readsOfTheFile == atol(refusedRead);
}

/* The error the refused read fails with. */
static int RefusedError(void) {
  const char* error = getenv("VIGILOR_REFUSED_ERRNO");
  return error != 0 ? atoi(error) : EACCES;
}

/* True when this read is refused, with errno set as the refusal's. */
static int RefuseIfDue(int descriptor) {
  if (!Refused(descriptor)) return 0;
  errno = RefusedError();
  return 1;
}

typedef void (*AnyCall)(void);

/* The next definition of name, or none: a function pointer from dlsym's object pointer, as
 * POSIX allows and ISO C does not. */
static AnyCall Next(const char* name) {
  union {
    void* object;
    AnyCall function;
  } found;
  found.object = dlsym(RTLD_NEXT, name);
  return found.function;
}

ssize_t pread(int descriptor, void* into, size_t length, off_t offset) {
  static PreadCall next;
  if (RefuseIfDue(descriptor)) return -1;
  if (next == 0) next = (PreadCall)Next("pread");
  if (next == 0) {
    errno = ENOSYS;
    return -1;
  }
  return next(descriptor, into, length, offset);
}

/* glibc's name for pread where off_t is 64 bits wide: the same call, whichever name the
 * program was built to use. */
ssize_t pread64(int descriptor, void* into, size_t length, off64_t offset) {
  static Pread64Call next;
  if (RefuseIfDue(descriptor)) return -1;
  if (next == 0) next = (Pread64Call)Next("pread64");
  if (next == 0) {
    errno = ENOSYS;
    return -1;
  }
  return next(descriptor, into, length, offset);
}
