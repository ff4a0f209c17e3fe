/* The least that watching a node can cost, as a yardstick for the wait: opens the node-status
 * file and, for STEPS steps, reads the two bytes of the node-active bitmap (positions 9 and 10)
 * and sleeps to the next 16-tick boundary counted from its start. It draws nothing. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* 16 ticks of the PC clock (65536 / 1193182 s each), in nanoseconds. */
static const long long StepNanoseconds = 16LL * 65536LL * 1000000000LL / 1193182LL;

int main(int argc, char** argv) {
  char* end = NULL;
  const long steps = argc == 3 ? strtol(argv[2], &end, 10) : -1;
  if (argc != 3 || *end != '\0' || steps < 0) {
    fputs("Usage: poll_floor FILE STEPS\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  unsigned char bits[2];
  for (long step = 0; step < steps; ++step) {
    if (pread(fd, bits, sizeof bits, 8) != (ssize_t)sizeof bits) {
      perror(argv[1]);
      return 1;
    }
    next.tv_nsec += StepNanoseconds;
    next.tv_sec += next.tv_nsec / 1000000000L;
    next.tv_nsec %= 1000000000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
    }
  }
  close(fd);
  return 0;
}
