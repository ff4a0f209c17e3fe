/* What both floors share: their arguments and the sleep to the next step. */
#ifndef VIGILOR_BENCH_FLOOR_STEP_H
#define VIGILOR_BENCH_FLOOR_STEP_H

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* 16 ticks of the PC clock (65536 / 1193182 s each), in nanoseconds. */
static const long long StepNanoseconds = 16LL * 65536LL * 1000000000LL / 1193182LL;

/* FILE STEPS: opens FILE and gives STEPS, or ends the program with a message. */
static int OpenFloorFile(int argc, char** argv, const char* name, long* steps) {
  char* end = NULL;
  *steps = argc == 3 ? strtol(argv[2], &end, 10) : -1;
  if (argc != 3 || *end != '\0' || *steps < 0) {
    fprintf(stderr, "Usage: %s FILE STEPS\n", name);
    exit(2);
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    exit(1);
  }
  return fd;
}

/* Sleeps to the next 16-tick boundary after *next, counted from the start. */
static void SleepToNextStep(struct timespec* next) {
  next->tv_nsec += StepNanoseconds;
  next->tv_sec += next->tv_nsec / 1000000000L;
  next->tv_nsec %= 1000000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, next, NULL) == EINTR) {
  }
}

#endif
