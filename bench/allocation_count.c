/* Preloaded into a measured program: counts its heap allocations (every operator new goes
 * through malloc) and, when it ends, writes the count to the file that the environment
 * variable VIGILOR_ALLOCATION_COUNT names. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* glibc's own allocator entry points, which the counting wrappers forward to. */
extern void* __libc_malloc(size_t size);               /* NOLINT(bugprone-reserved-identifier) */
extern void* __libc_calloc(size_t count, size_t size); /* NOLINT(bugprone-reserved-identifier) */
extern void* __libc_realloc(void* block, size_t size); /* NOLINT(bugprone-reserved-identifier) */

static long allocations;

void* malloc(size_t size) {
  ++allocations;
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  ++allocations;
  return __libc_realloc(block, size);
}

__attribute__((destructor)) static void WriteCount(void) {
  const char* path = getenv("VIGILOR_ALLOCATION_COUNT");
  if (path == NULL) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char text[32];
  const int length = snprintf(text, sizeof text, "%ld\n", allocations);
  if (write(fd, text, (size_t)length) != length) {
  }
  close(fd);
}
