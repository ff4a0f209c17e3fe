// What a wait costs next to what a sysop would otherwise run. Side by side, on a node that stays
// down, for 28 display steps of 16 clock ticks (448 ticks):
//   vigilor     the built program, `/WaitUp:1:30`, under a pseudo-terminal of 80 x 25;
//   shell loop  /bin/sh reading the bitmap bytes with od and sleeping 16 ticks, step after step;
//   floor       poll_floor, which only preads those two bytes and sleeps to each 16-tick boundary.
// For each it reports the CPU time per step of the process and all its children, the wall time
// against the schedule, the bytes sent to the terminal per step and the peak memory (VmHWM from
// /proc, read just before each process ends: every measured process runs under ptrace, stopped
// only at its forks and at its exit). Exits 1 when the program misses one of its targets.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/bbs_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using vigilor::TickSeconds;

constexpr int DisplaySteps = 28;
constexpr int StepTicks = 16;
constexpr double ScheduleSeconds = DisplaySteps * StepTicks * TickSeconds;
// Output chunks closer together than this belong to one display step.
constexpr double BurstGapSeconds = 0.3;

// How a sysop would poll node 1 by hand: od for the two bitmap bytes, a sleep of 16 ticks.
constexpr const char* ShellLoop = R"(file=$1 steps=$2 pause=$3 step=0
while [ "$step" -lt "$steps" ]; do
  set -- $(od -An -tu1 -j8 -N2 "$file")
  [ $(($1 & 1)) -eq 1 ] && exit 0
  step=$((step + 1))
  sleep "$pause"
done)";

struct Burst {
  double at;  // seconds after the start
  std::size_t bytes;
};

struct Contender {
  const char* name;
  std::vector<std::string> args;  // args[0] is the program run
  std::vector<std::string> environment;
  bool terminal = false;     // runs under a pseudo-terminal whose output is measured
  bool followForks = false;  // its children are measured too
  int expectedExit = 0;

  pid_t pid = -1;
  int master = -1;
  Clock::time_point start;
  double wallSeconds = 0;
  rusage usage{};  // of the process and its reaped children
  int exitStatus = -1;
  bool ended = false;
  long peakKiB = 0;
  long largestChildPeakKiB = 0;
  int children = 0;
  std::vector<Burst> bursts;
};

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(2);
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child waits at a gate until the tracer has seized it, so that nothing it runs is missed.
void Launch(Contender& contender, const sigset_t& childSignalMask) {
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) Fail("pipe2");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid =
      contender.terminal ? forkpty(&contender.master, nullptr, nullptr, &size) : fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &childSignalMask, nullptr);
    if (!contender.terminal) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    char go = 0;
    close(gate[1]);
    if (read(gate[0], &go, 1) < 0) _exit(126);
    auto argv = Pointers(contender.args);
    auto envp = Pointers(contender.environment);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(gate[0]);
  unsigned options = PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL;
  if (contender.followForks) options |= PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK;
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(std::uintptr_t{options})) != 0) {
    kill(pid, SIGKILL);
    Fail("ptrace(PTRACE_SEIZE)");
  }
  contender.pid = pid;
  contender.start = Clock::now();
  close(gate[1]);
}

long PeakKiB(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return 0;
  long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(file);
  return kib;
}

void ReadTerminal(Contender& vigilor) {
  char buffer[8192];
  const ssize_t count = read(vigilor.master, buffer, sizeof buffer);
  if (count <= 0) {  // EIO once the program has closed the terminal
    close(vigilor.master);
    vigilor.master = -1;
    return;
  }
  const double at = std::chrono::duration<double>(Clock::now() - vigilor.start).count();
  auto& bursts = vigilor.bursts;
  if (bursts.empty() || at - bursts.back().at > BurstGapSeconds) {
    bursts.push_back({at, 0});
  } else {
    bursts.back().at = at;
  }
  bursts.back().bytes += static_cast<std::size_t>(count);
}

// Takes every pending ptrace stop and ending. Only the contender that follows forks has traced
// processes other than the ones launched, so every other process counts as its child.
void Reap(std::vector<Contender>& contenders, Contender& forking, std::set<pid_t>& children) {
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t pid = wait4(-1, &status, WNOHANG | __WALL, &usage);
    if (pid <= 0) return;
    const auto found = std::find_if(contenders.begin(), contenders.end(),
                                    [pid](const Contender& c) { return c.pid == pid; });
    Contender* launched = found == contenders.end() ? nullptr : &*found;
    if (WIFSTOPPED(status)) {
      const int event = status >> 16;
      int deliver = 0;
      if (event == PTRACE_EVENT_EXIT) {
        const long kib = PeakKiB(pid);
        if (launched != nullptr) {
          launched->peakKiB = kib;
        } else {
          forking.largestChildPeakKiB = std::max(forking.largestChildPeakKiB, kib);
        }
      } else if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK) {
        ++forking.children;
      } else if (event == 0) {
        // A new child's first stop is ours; any other signal goes on to the process.
        const bool first = launched == nullptr && children.insert(pid).second;
        if (!(first && WSTOPSIG(status) == SIGSTOP)) deliver = WSTOPSIG(status);
      }
      if (launched == nullptr && event != 0) children.insert(pid);
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(std::intptr_t{deliver}));
      continue;
    }
    if (launched == nullptr) continue;  // a child's ending, reaped by its own parent
    launched->wallSeconds = std::chrono::duration<double>(Clock::now() - launched->start).count();
    launched->usage = usage;
    launched->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    launched->ended = true;
  }
}

void RunSideBySide(std::vector<Contender>& contenders, Contender& vigilor, Contender& forking) {
  sigset_t childSignal;
  sigset_t previous;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  if (sigprocmask(SIG_BLOCK, &childSignal, &previous) != 0) Fail("sigprocmask");
  const int signals = signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) Fail("signalfd");
  for (auto& contender : contenders) Launch(contender, previous);

  std::set<pid_t> children;
  const auto running = [&contenders] {
    return std::any_of(contenders.begin(), contenders.end(),
                       [](const Contender& c) { return !c.ended; });
  };
  while (running() || vigilor.master >= 0) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {vigilor.master, POLLIN, 0}};
    if (poll(fds, vigilor.master >= 0 ? 2 : 1, 1000) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadTerminal(vigilor);
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) > 0) {
    }
    Reap(contenders, forking, children);
  }
  close(signals);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double CpuMsPerStep(const Contender& contender) {
  return 1000.0 * CpuSeconds(contender.usage) / DisplaySteps;
}

double WallErrorPercent(const Contender& contender) {
  return 100.0 * (contender.wallSeconds - ScheduleSeconds) / ScheduleSeconds;
}

double MiB(long kib) {
  return static_cast<double>(kib) / 1024.0;
}

// The mean over the steps between the first burst (start-up with the first step) and the last
// (the ending); the largest of them goes to largest.
double BytesPerStep(const Contender& vigilor, std::size_t& largest) {
  const auto& bursts = vigilor.bursts;
  if (bursts.size() < 3) return 0;
  std::size_t bytes = 0;
  for (std::size_t i = 1; i + 1 < bursts.size(); ++i) {
    bytes += bursts[i].bytes;
    largest = std::max(largest, bursts[i].bytes);
  }
  return static_cast<double>(bytes) / static_cast<double>(bursts.size() - 2);
}

bool Report(const char* what, double value, const char* unit, double target, const char* rule) {
  const bool met = std::abs(value) < target;
  std::printf("  %-32s %8.3f %-5s (target: %s %g %s)  %s\n", what, value, unit, rule, target, unit,
              met ? "ok" : "MISSED");
  return met;
}

// The side-by-side table; returns vigilor's mean bytes per display step.
double PrintMeasurements(const std::vector<Contender>& contenders, const Contender& vigilor) {
  std::size_t largestStep = 0;
  const double stepBytes = BytesPerStep(vigilor, largestStep);
  const double vigilorCpu = CpuMsPerStep(vigilor);
  std::printf("\n  %-11s %12s %12s %11s %11s  %s\n", "", "CPU ms/step", "vigilor / x", "wall error",
              "bytes/step", "peak memory (VmHWM)");
  for (const auto& contender : contenders) {
    const double cpu = CpuMsPerStep(contender);
    char bytes[32] = "-";
    if (contender.terminal) std::snprintf(bytes, sizeof bytes, "%.1f", stepBytes);
    char memory[96];
    int used = std::snprintf(memory, sizeof memory, "%.2f MiB", MiB(contender.peakKiB));
    if (contender.followForks) {
      std::snprintf(memory + used, sizeof memory - static_cast<std::size_t>(used),
                    " (sh); %.2f MiB (largest of %d children)", MiB(contender.largestChildPeakKiB),
                    contender.children);
    }
    std::printf("  %-11s %12.3f %12.2f %+9.3f %% %11s  %s\n", contender.name, cpu,
                cpu > 0 ? vigilorCpu / cpu : 0.0, WallErrorPercent(contender), bytes, memory);
  }
  std::printf(
      "  (CPU: user + system of the process and its children over the whole run, start-up "
      "included;\n   wall error: launch to end against the %d ticks; vigilor's largest step: %zu "
      "bytes)\n",
      DisplaySteps * StepTicks, largestStep);
  if (vigilor.bursts.size() != static_cast<std::size_t>(DisplaySteps) + 1) {
    std::printf("  note: %zu output bursts for %d display steps\n", vigilor.bursts.size(),
                DisplaySteps);
  }

  return stepBytes;
}

int RunBench() {
  vigilor::testing::BbsFixture bbs;  // every node down, and it stays down
  const std::string status = bbs.Status().Path();
  char pause[32];
  std::snprintf(pause, sizeof pause, "%.6f", StepTicks * TickSeconds);

  std::vector<Contender> contenders(3);
  Contender& vigilor = contenders[0];
  Contender& shell = contenders[1];
  Contender& floor = contenders[2];
  vigilor.name = "vigilor";
  vigilor.args = {VIGILOR_BINARY, "/WaitUp:1:30"};
  vigilor.environment = {"TOLVANE=" + bbs.Package().Dir(), "TERM=xterm-256color"};
  vigilor.terminal = true;
  vigilor.expectedExit = 10;  // the time limit
  shell.name = "shell loop";
  shell.args = {"/bin/sh", "-c", ShellLoop, "sh", status, std::to_string(DisplaySteps), pause};
  shell.environment = {"PATH=/usr/bin:/bin"};
  shell.followForks = true;
  floor.name = "floor";
  floor.args = {POLL_FLOOR_BINARY, status, std::to_string(DisplaySteps)};

  std::printf(
      "wait_bench: %d display steps of %d clock ticks (%.3f s) on a node that stays down, side "
      "by side\n"
      "  vigilor     %s /WaitUp:1:30 under a pseudo-terminal of 80 x 25\n"
      "  shell loop  /bin/sh: od of bytes 9-10 of the status file, then sleep %s\n"
      "  floor       %s: pread of bytes 9-10, then sleep to the next 16-tick boundary\n",
      DisplaySteps, StepTicks, ScheduleSeconds, VIGILOR_BINARY, pause, POLL_FLOOR_BINARY);
  std::fflush(stdout);
  RunSideBySide(contenders, vigilor, shell);

  bool ran = true;
  for (const auto& contender : contenders) {
    if (contender.exitStatus != contender.expectedExit) {
      std::printf("  %s ended with exit code %d, not %d: no measurement\n", contender.name,
                  contender.exitStatus, contender.expectedExit);
      ran = false;
    }
  }
  if (!ran) return 2;

  const double stepBytes = PrintMeasurements(contenders, vigilor);
  std::printf("\nvigilor against its targets:\n");
  bool met = true;
  met &= Report("CPU time per second of waiting",
                1000.0 * CpuSeconds(vigilor.usage) / vigilor.wallSeconds, "ms", 1.0, "under");
  met &= Report("bytes per display step (mean)", stepBytes, "bytes", 40, "under");
  met &= Report("wall time off the schedule", WallErrorPercent(vigilor), "%", 1.0, "within");
  met &= Report("peak memory (VmHWM)", MiB(vigilor.peakKiB), "MiB", 4.0, "under");
  std::printf("%s\n", met ? "PASS" : "FAIL");
  return met ? 0 : 1;
}

}  // namespace

int main() {
  try {
    return RunBench();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wait_bench: %s\n", error.what());
    return 2;
  }
}
