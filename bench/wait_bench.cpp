// How much a wait costs: runs the built program `/WaitUp:1:30` on a node that stays down (28
// display steps of 16 ticks, 448 ticks) under a pseudo-terminal of 80 x 25 and reports its CPU
// time per second of waiting, the bytes it sends to the terminal per display step, its wall
// time against the 448 ticks and its peak memory, each against its target.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double TickSeconds = 65536.0 / 1193182.0;
constexpr int DisplaySteps = 28;
constexpr double WaitTicks = DisplaySteps * 16;
// Output chunks closer together than this belong to one display step.
constexpr double BurstGapSeconds = 0.3;

struct Burst {
  double at;  // seconds after the start
  std::size_t bytes;
};

struct Measurement {
  std::vector<Burst> bursts;
  double wallSeconds = 0;
  rusage usage{};
  int exitStatus = 0;
};

Measurement RunUnderTerminal(const vigilor::testing::BbsFixture& bbs, const char* command) {
  const std::string tolvane = "TOLVANE=" + bbs.Package().Dir();
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    std::exit(2);
  }
  if (child == 0) {
    char* const argv[] = {const_cast<char*>("vigilor"), const_cast<char*>(command), nullptr};
    char* const envp[] = {const_cast<char*>(tolvane.c_str()),
                          const_cast<char*>("TERM=xterm-256color"), nullptr};
    execve(VIGILOR_BINARY, argv, envp);
    _exit(127);
  }

  Measurement measurement;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 1000) < 0 && errno != EINTR) break;
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[8192];
    const ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) break;  // EIO once the child has closed the terminal
    const double at = std::chrono::duration<double>(Clock::now() - start).count();
    auto& bursts = measurement.bursts;
    if (bursts.empty() || at - bursts.back().at > BurstGapSeconds) {
      bursts.push_back({at, 0});
    } else {
      bursts.back().at = at;
    }
    bursts.back().bytes += static_cast<std::size_t>(count);
  }
  int status = 0;
  wait4(child, &status, 0, &measurement.usage);
  measurement.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  measurement.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(master);
  return measurement;
}

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Report(const char* what, double value, const char* unit, double target, bool below) {
  const bool met = below ? value < target : value <= target;
  std::printf("  %-34s %10.3f %-6s (target: under %g %s)  %s\n", what, value, unit, target, unit,
              met ? "ok" : "MISSED");
  return met;
}

}  // namespace

int main() {
  vigilor::testing::BbsFixture bbs;  // every node down, and it stays down
  std::printf("wait_bench: %s /WaitUp:1:30 on a node that stays down, under a pseudo-terminal\n",
              VIGILOR_BINARY);
  // A wait of one step first: what start-up and ending cost, to take away from the long run.
  const Measurement brief = RunUnderTerminal(bbs, "/WaitUp:1:0");
  const Measurement run = RunUnderTerminal(bbs, "/WaitUp:1:30");
  if (run.exitStatus != 10 || brief.exitStatus != 10) {
    std::printf("  the run ended with exit code %d, not 10 (time limit): no measurement\n",
                run.exitStatus);
    return 1;
  }

  // The first burst holds the start-up and the first step, the last one the ending; the steps in
  // between are what a wait costs step after step.
  std::size_t stepBytes = 0;
  std::size_t largestStep = 0;
  const std::size_t middle = run.bursts.size() >= 3 ? run.bursts.size() - 2 : 0;
  for (std::size_t i = 1; i + 1 < run.bursts.size(); ++i) {
    stepBytes += run.bursts[i].bytes;
    largestStep = std::max(largestStep, run.bursts[i].bytes);
  }
  std::size_t totalBytes = 0;
  for (const auto& burst : run.bursts) totalBytes += burst.bytes;

  const double cpuSeconds = CpuSeconds(run.usage) - CpuSeconds(brief.usage);
  const double waitedSeconds = run.wallSeconds - brief.wallSeconds;
  const double waitSeconds = WaitTicks * TickSeconds;
  const double loopSeconds = run.bursts.empty() ? 0 : run.wallSeconds - run.bursts.front().at;
  const double wallError = 100.0 * std::abs(loopSeconds - waitSeconds) / waitSeconds;

  std::printf("  output: %zu bytes in %zu bursts (start-up and first step: %zu bytes)\n",
              totalBytes, run.bursts.size(), run.bursts.empty() ? 0 : run.bursts.front().bytes);
  std::printf(
      "  wall time: %.3f s in all, %.3f s from the first step to the end; 448 ticks are "
      "%.3f s\n",
      run.wallSeconds, loopSeconds, waitSeconds);
  std::printf("  CPU time: %.3f ms in all, %.3f ms for start-up, one step and the ending\n",
              1000.0 * CpuSeconds(run.usage), 1000.0 * CpuSeconds(brief.usage));
  bool met = true;
  met &= Report("CPU time per second of waiting", 1000.0 * cpuSeconds / waitedSeconds, "ms", 1.0,
                true);
  met &= Report("bytes per display step (mean)",
                middle == 0 ? 0.0 : static_cast<double>(stepBytes) / static_cast<double>(middle),
                "bytes", 40, true);
  std::printf("  %-34s %10zu bytes\n", "bytes of the largest display step", largestStep);
  met &= Report("wall time off the 448 ticks", wallError, "%", 1.0, false);
  met &= Report("peak memory", static_cast<double>(run.usage.ru_maxrss) / 1024.0, "MiB", 4.0, true);
  // Start-up with the first step, steps 2 to 28, the ending.
  if (run.bursts.size() != static_cast<std::size_t>(DisplaySteps) + 1) {
    std::printf("  note: %zu output bursts for %d display steps\n", run.bursts.size(),
                DisplaySteps);
  }
  return met ? 0 : 1;
}
