/* The least that a display step of the wait can cost, as a yardstick for the program: opens the
 * node-status file and, for STEPS steps, does the work of one step and nothing more: the read of
 * node 1's bitmap byte and of its status record, one look whether a key is waiting, one write
 * of the new counter to the terminal and one sleep to the next 16-tick boundary counted from
 * its start. */
#include <poll.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "floor_step.h"

/* Node 1 in a status file of 10 nodes: bitmap byte at offset 8, record at offset 10. */
static const off_t BitmapOffset = 8;
static const off_t RecordOffset = 10;
enum { RecordRead = 189 };

int main(int argc, char** argv) {
  long steps = 0;
  const int fd = OpenFloorFile(argc, argv, "display_floor", &steps);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  unsigned char bit = 0;
  unsigned char record[RecordRead];
  for (long step = 0; step < steps; ++step) {
    if (pread(fd, &bit, 1, BitmapOffset) != 1 ||
        pread(fd, record, sizeof record, RecordOffset) != (ssize_t)sizeof record) {
      perror(argv[1]);
      return 1;
    }
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) break;
    /* The counter field, as the program sends it: a move back over it and the new digits. */
    char text[16];
    /* Bounded by its size argument; the C11 _s functions are not in glibc. */
    /* NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
    const int length = snprintf(text, sizeof text, "\x1b[3D%3ld", (step + 2) % 1000);
    if (write(STDOUT_FILENO, text, (size_t)length) != length) return 1;
    SleepToNextStep(&next);
  }
  close(fd);
  return 0;
}
