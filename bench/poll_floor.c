/* The least that watching a node can cost, as a yardstick for the wait: opens the node-status
 * file and, for STEPS steps, reads the two bytes of the node-active bitmap (positions 9 and 10)
 * and sleeps to the next 16-tick boundary counted from its start. It draws nothing. */
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "floor_step.h"

int main(int argc, char** argv) {
  long steps = 0;
  const int fd = OpenFloorFile(argc, argv, "poll_floor", &steps);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  unsigned char bits[2];
  for (long step = 0; step < steps; ++step) {
    if (pread(fd, bits, sizeof bits, 8) != (ssize_t)sizeof bits) {
      perror(argv[1]);
      return 1;
    }
    SleepToNextStep(&next);
  }
  close(fd);
  return 0;
}
