// What a display step of the wait costs next to the least that such a step can cost. Every
// contender runs twice, for 20 display steps and for 1, all side by side on a node that stays
// down, so that the difference of the two runs is 19 steady steps without the start or the end:
//   vigilor        the built program, `/WaitUp:1:22` and `/WaitUp:1:2`, under a pseudo-terminal
//                  of 80 x 25;
//   display floor  display_floor, which does only a step's work: the two reads, a key poll, one
//                  small terminal write and an absolute sleep, under a pseudo-terminal too;
//   poll floor     poll_floor, which only preads the two bitmap bytes and sleeps;
//   shell loop     /bin/sh reading the bitmap bytes with od and sleeping 16 ticks.
// For each it reports per steady step the CPU time of the process and all its children (the
// least of several runs of each length), the system calls, the heap allocations (the program's
// only) and the bytes sent to the terminal; and the private memory (Private_Dirty) and peak
// memory (VmHWM) of a longer run, read from /proc just before the process ends. Every measured
// process runs under ptrace, stopped only at its forks and at its exit; one more pair of runs of
// each single-process contender stops at every system call, to count them (the program's with
// a preloaded allocation counter), and is kept apart from the CPU times. Exits 1 when the
// program misses one of its targets.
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

#include "dos/clock.h"
#include "support/bbs_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using vigilor::TickSeconds;

// The maximum waits of the two runs: 20 display steps (2 to 15, a probe, 17 to 22) and 1.
constexpr int LongWait = 22;
constexpr int ShortWait = 2;
constexpr int LongSteps = 20;
constexpr int ShortSteps = 1;
// The long run of the program also makes one probe more, a status read without a sleep.
constexpr int SteadySteps = LongSteps - ShortSteps;
constexpr int StepTicks = 16;
// Runs of each length whose CPU time is measured, for all but the shell loop.
constexpr int Repeats = 5;

// How a sysop would poll node 1 by hand: od for the two bitmap bytes, a sleep of 16 ticks.
constexpr const char* ShellLoop = R"(file=$1 steps=$2 pause=$3 step=0
while [ "$step" -lt "$steps" ]; do
  set -- $(od -An -tu1 -j8 -N2 "$file")
  [ $(($1 & 1)) -eq 1 ] && exit 0
  step=$((step + 1))
  sleep "$pause"
done)";

// Which length a run has, and whether it counts calls (its CPU time then does not count).
enum class Role { Long, Short, CountingLong, CountingShort };

// One run of a contender.
struct Run {
  Role role = Role::Long;
  std::vector<std::string> args;  // args[0] is the program run
  bool countCalls = false;        // stops at every system call, to count them
  std::string allocationFile;     // where the preloaded counter leaves the heap allocations

  pid_t pid = -1;
  int master = -1;  // the pseudo-terminal, when the contender has one
  Clock::time_point start;
  double wallSeconds = 0;
  rusage usage{};  // of the process and its reaped children
  int exitStatus = -1;
  bool ended = false;
  bool execed = false;
  long calls = 0;  // system-call stops, entry and exit
  long privateDirtyKiB = 0;
  long peakKiB = 0;
  std::size_t terminalBytes = 0;
};

struct Contender {
  const char* name;
  std::vector<std::string> environment;
  bool terminal = false;     // runs under a pseudo-terminal whose output is measured
  bool followForks = false;  // its children are measured too (their system calls are not)
  int expectedExit = 0;
  // Runs of the long and the short length, the long one first; and maybe two that count.
  std::vector<Run> runs;
  long largestChildPeakKiB = 0;
  int children = 0;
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
void Launch(Contender& contender, Run& run, const sigset_t& childSignalMask) {
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) Fail("pipe2");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid = contender.terminal ? forkpty(&run.master, nullptr, nullptr, &size) : fork();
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
    auto argv = Pointers(run.args);
    std::vector<std::string> environment = contender.environment;
    if (!run.allocationFile.empty()) {
      environment.push_back(std::string("LD_PRELOAD=") + ALLOCATION_COUNT_LIBRARY);
      environment.push_back("VIGILOR_ALLOCATION_COUNT=" + run.allocationFile);
    }
    auto envp = Pointers(environment);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(gate[0]);
  unsigned options = PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL;
  if (contender.followForks) options |= PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK;
  // Counting starts at the exec, so the gate is not counted.
  if (run.countCalls) options |= PTRACE_O_TRACEEXEC | PTRACE_O_TRACESYSGOOD;
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(std::uintptr_t{options})) != 0) {
    kill(pid, SIGKILL);
    Fail("ptrace(PTRACE_SEIZE)");
  }
  run.pid = pid;
  run.start = Clock::now();
  close(gate[1]);
}

// The number after key in a /proc file of the process, in kB; 0 when there is none.
long ProcKiB(pid_t pid, const char* file, const char* key) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
  FILE* stream = std::fopen(path.c_str(), "re");
  if (stream == nullptr) return 0;
  const std::string format = std::string(key) + " %ld kB";
  long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof line, stream) != nullptr) {
    if (std::sscanf(line, format.c_str(), &kib) == 1) break;
  }
  std::fclose(stream);
  return kib;
}

void ReadTerminal(Run& run) {
  char buffer[8192];
  const ssize_t count = read(run.master, buffer, sizeof buffer);
  if (count <= 0) {  // EIO once the program has closed the terminal
    close(run.master);
    run.master = -1;
    return;
  }
  run.terminalBytes += static_cast<std::size_t>(count);
}

// Takes every pending ptrace stop and ending. Only the contender that follows forks has traced
// processes other than the ones launched, so every other process counts as its child.
void Reap(std::vector<Contender>& contenders, Contender& forking, std::set<pid_t>& children) {
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t pid = wait4(-1, &status, WNOHANG | __WALL, &usage);
    if (pid <= 0) return;
    Run* launched = nullptr;
    for (auto& contender : contenders) {
      for (auto& run : contender.runs) {
        if (run.pid == pid) launched = &run;
      }
    }
    if (WIFSTOPPED(status)) {
      const int event = status >> 16;
      int deliver = 0;
      if (event == PTRACE_EVENT_EXIT) {
        const long peak = ProcKiB(pid, "status", "VmHWM:");
        if (launched != nullptr) {
          launched->peakKiB = peak;
          launched->privateDirtyKiB = ProcKiB(pid, "smaps_rollup", "Private_Dirty:");
        } else {
          forking.largestChildPeakKiB = std::max(forking.largestChildPeakKiB, peak);
        }
      } else if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK) {
        ++forking.children;
      } else if (event == PTRACE_EVENT_EXEC) {
        if (launched != nullptr) launched->execed = true;
      } else if (event == 0 && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        if (launched != nullptr) ++launched->calls;
      } else if (event == 0) {
        // A new child's first stop is ours; any other signal goes on to the process.
        const bool first = launched == nullptr && children.insert(pid).second;
        if (!(first && WSTOPSIG(status) == SIGSTOP)) deliver = WSTOPSIG(status);
      }
      if (launched == nullptr && event != 0) children.insert(pid);
      const bool counting = launched != nullptr && launched->countCalls && launched->execed;
      ptrace(counting ? PTRACE_SYSCALL : PTRACE_CONT, pid, nullptr,
             reinterpret_cast<void*>(std::intptr_t{deliver}));
      continue;
    }
    if (launched == nullptr) continue;  // a child's ending, reaped by its own parent
    launched->wallSeconds = std::chrono::duration<double>(Clock::now() - launched->start).count();
    launched->usage = usage;
    launched->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    launched->ended = true;
  }
}

void RunSideBySide(std::vector<Contender>& contenders, Contender& forking) {
  sigset_t childSignal;
  sigset_t previous;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  if (sigprocmask(SIG_BLOCK, &childSignal, &previous) != 0) Fail("sigprocmask");
  const int signals = signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) Fail("signalfd");
  std::vector<Run*> runs;
  for (auto& contender : contenders) {
    for (auto& run : contender.runs) {
      Launch(contender, run, previous);
      runs.push_back(&run);
    }
  }

  std::set<pid_t> children;
  const auto busy = [&runs] {
    return std::any_of(runs.begin(), runs.end(),
                       [](const Run* run) { return !run->ended || run->master >= 0; });
  };
  while (busy()) {
    std::vector<pollfd> fds = {{signals, POLLIN, 0}};
    std::vector<Run*> reading;
    for (Run* run : runs) {
      if (run->master < 0) continue;
      fds.push_back({run->master, POLLIN, 0});
      reading.push_back(run);
    }
    if (poll(fds.data(), fds.size(), 1000) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (std::size_t i = 0; i < reading.size(); ++i) {
      if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadTerminal(*reading[i]);
    }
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

// Per steady step: the long run's figure less the short run's, over the steps between them.
struct PerStep {
  double cpuMs = 0;
  double calls = -1;        // -1: not counted
  double bytes = -1;        // -1: no terminal
  double allocations = -1;  // -1: not counted
};

// The count the preloaded counter left; -1 when there is none.
double AllocationsOf(const Run& run) {
  FILE* file = std::fopen(run.allocationFile.c_str(), "re");
  if (file == nullptr) return -1;
  long count = -1;
  if (std::fscanf(file, "%ld", &count) != 1) count = -1;
  std::fclose(file);
  return static_cast<double>(count);
}

const Run* RunOf(const Contender& contender, Role role) {
  for (const Run& run : contender.runs) {
    if (run.role == role) return &run;
  }
  return nullptr;
}

// The least CPU time of the runs in that role: the others met more interference.
double LeastCpuSeconds(const Contender& contender, Role role) {
  double least = HUGE_VAL;
  for (const Run& run : contender.runs) {
    if (run.role == role) least = std::min(least, CpuSeconds(run.usage));
  }
  return least;
}

PerStep PerSteadyStep(const Contender& contender) {
  PerStep step;
  step.cpuMs = 1000.0 *
               (LeastCpuSeconds(contender, Role::Long) - LeastCpuSeconds(contender, Role::Short)) /
               SteadySteps;
  const Run& longRun = *RunOf(contender, Role::Long);
  const Run& shortRun = *RunOf(contender, Role::Short);
  if (contender.terminal) {
    step.bytes =
        (static_cast<double>(longRun.terminalBytes) - static_cast<double>(shortRun.terminalBytes)) /
        SteadySteps;
  }
  const Run* countingLong = RunOf(contender, Role::CountingLong);
  const Run* countingShort = RunOf(contender, Role::CountingShort);
  if (countingLong != nullptr && countingShort != nullptr) {
    // Two stops a call, one on entry and one on the way out.
    step.calls =
        static_cast<double>(countingLong->calls - countingShort->calls) / 2.0 / SteadySteps;
    if (!countingLong->allocationFile.empty()) {
      const double longCount = AllocationsOf(*countingLong);
      const double shortCount = AllocationsOf(*countingShort);
      if (longCount >= 0 && shortCount >= 0) {
        step.allocations = (longCount - shortCount) / SteadySteps;
      }
    }
  }
  return step;
}

double MiB(long kib) {
  return static_cast<double>(kib) / 1024.0;
}

// A value below 0 was not measured, which misses the target.
bool Report(const char* what, double value, const char* unit, double target, const char* rule) {
  const bool met = value >= 0 && value <= target;
  std::printf("  %-36s %8.3f %-5s (target: %s %g %s)  %s\n", what, value, unit, rule, target, unit,
              met ? "ok" : "MISSED");
  return met;
}

std::string Figure(double value, const char* format) {
  if (value < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The runs of a contender: the long and the short one, then the same two counting calls.
// The CPU time per step is a small difference of two larger times, start-up included, so
// each length runs several times and the least time counts.
std::vector<Run> RunsOf(const std::vector<std::string>& program, const std::string& longArg,
                        const std::string& shortArg, int repeats, bool count) {
  std::vector<Run> runs;
  const auto add = [&](Role role, const std::string& arg) {
    Run run;
    run.role = role;
    run.args = program;
    run.args.push_back(arg);
    run.countCalls = role == Role::CountingLong || role == Role::CountingShort;
    runs.push_back(run);
  };
  for (int repeat = 0; repeat < repeats; ++repeat) add(Role::Long, longArg);
  for (int repeat = 0; repeat < repeats; ++repeat) add(Role::Short, shortArg);
  if (count) {
    add(Role::CountingLong, longArg);
    add(Role::CountingShort, shortArg);
  }
  return runs;
}

// vigilor, the display floor, the poll floor and the shell loop, in that order.
std::vector<Contender> MakeContenders(const vigilor::testing::BbsFixture& bbs,
                                      const std::string& status, const std::string& pause) {
  const std::string longSteps = std::to_string(LongSteps);
  const std::string shortSteps = std::to_string(ShortSteps);
  std::vector<Contender> contenders(4);
  Contender& vigilor = contenders[0];
  Contender& display = contenders[1];
  Contender& poll = contenders[2];
  Contender& shell = contenders[3];
  vigilor.name = "vigilor";
  vigilor.environment = {"TOLVANE=" + bbs.Package().Dir(), "TERM=xterm-256color"};
  vigilor.terminal = true;
  vigilor.expectedExit = 10;  // the time limit
  vigilor.runs = RunsOf({VIGILOR_BINARY}, "/WaitUp:1:" + std::to_string(LongWait),
                        "/WaitUp:1:" + std::to_string(ShortWait), Repeats, true);
  // The counting runs count heap allocations too (the counter's own calls cancel out).
  for (Run& run : vigilor.runs) {
    if (run.role == Role::CountingLong) run.allocationFile = bbs.Package().Dir() + "/allocs.long";
    if (run.role == Role::CountingShort) run.allocationFile = bbs.Package().Dir() + "/allocs.short";
  }
  display.name = "display floor";
  display.terminal = true;
  display.runs = RunsOf({DISPLAY_FLOOR_BINARY, status}, longSteps, shortSteps, Repeats, true);
  poll.name = "poll floor";
  poll.runs = RunsOf({POLL_FLOOR_BINARY, status}, longSteps, shortSteps, Repeats, true);
  shell.name = "shell loop";
  shell.environment = {"PATH=/usr/bin:/bin"};
  shell.followForks = true;
  // The shell loop takes its step count and pause as two arguments.
  shell.runs = RunsOf({"/bin/sh", "-c", ShellLoop, "sh", status}, longSteps, shortSteps, 1, false);
  for (Run& run : shell.runs) run.args.push_back(pause);
  return contenders;
}

// The side-by-side table of the figures per steady step.
void PrintMeasurements(const std::vector<Contender>& contenders) {
  const PerStep program = PerSteadyStep(contenders[0]);
  const double schedule = (LongSteps * StepTicks) * TickSeconds;
  std::printf("\n  %-14s %12s %11s %12s %11s %11s  %s\n", "per steady step", "CPU ms", "vigilor/x",
              "system calls", "bytes", "wall error", "memory of the long run");
  for (const auto& contender : contenders) {
    const PerStep step = PerSteadyStep(contender);
    const Run& longRun = *RunOf(contender, Role::Long);
    char memory[128];
    int used = std::snprintf(memory, sizeof memory, "%.2f MiB private dirty, %.2f MiB VmHWM",
                             MiB(longRun.privateDirtyKiB), MiB(longRun.peakKiB));
    if (contender.followForks) {
      std::snprintf(memory + used, sizeof memory - static_cast<std::size_t>(used),
                    " (sh; %.2f MiB VmHWM the largest of %d children)",
                    MiB(contender.largestChildPeakKiB), contender.children);
    }
    std::printf("  %-14s %12.4f %11.2f %12s %11s %+9.3f %%  %s\n", contender.name, step.cpuMs,
                step.cpuMs > 0 ? program.cpuMs / step.cpuMs : 0.0,
                Figure(step.calls, "%.2f").c_str(), Figure(step.bytes, "%.1f").c_str(),
                100.0 * (longRun.wallSeconds - schedule) / schedule, memory);
  }
  std::printf(
      "  (CPU: user + system time of the process and its children; wall error: launch to end of "
      "the\n   long run against its %d ticks; the calls are counted in runs of their own)\n",
      LongSteps * StepTicks);
}

bool MeetsTargets(const Contender& vigilor, const Contender& display) {
  const PerStep program = PerSteadyStep(vigilor);
  const PerStep floor = PerSteadyStep(display);
  std::printf("\nvigilor against its targets:\n");
  bool met = true;
  met &= Report("system calls per steady step", program.calls, "calls", 8, "at most");
  met &= Report("bytes per steady step", program.bytes, "bytes", 12, "at most");
  met &= Report("CPU per steady step / display floor's", program.cpuMs / floor.cpuMs, "x", 2,
                "at most");
  met &= Report("heap allocations per steady step", program.allocations, "", 0, "at most");
  met &= Report("private memory (Private_Dirty)", MiB(RunOf(vigilor, Role::Long)->privateDirtyKiB),
                "MiB", 0.5, "at most");
  std::printf("%s\n", met ? "PASS" : "FAIL");
  return met;
}

int RunBench() {
  vigilor::testing::BbsFixture bbs;  // every node down, and it stays down
  const std::string status = bbs.Status().Path();
  char pause[32];
  std::snprintf(pause, sizeof pause, "%.6f", StepTicks * TickSeconds);
  std::vector<Contender> contenders = MakeContenders(bbs, status, pause);

  std::printf(
      "wait_bench: runs of %d and of %d display steps of %d clock ticks on a node that stays "
      "down, side by side; per steady step: the difference over %d steps\n"
      "  vigilor        %s /WaitUp:1:%d and /WaitUp:1:%d under a pseudo-terminal of 80 x 25\n"
      "  display floor  %s: two preads, a key poll, one terminal write, an absolute sleep\n"
      "  poll floor     %s: a pread of bytes 9-10, then sleep to the next 16-tick boundary\n"
      "  shell loop     /bin/sh: od of bytes 9-10 of the status file, then sleep %s\n",
      LongSteps, ShortSteps, StepTicks, SteadySteps, VIGILOR_BINARY, LongWait, ShortWait,
      DISPLAY_FLOOR_BINARY, POLL_FLOOR_BINARY, pause);
  std::fflush(stdout);
  RunSideBySide(contenders, contenders[3]);

  bool ran = true;
  for (const auto& contender : contenders) {
    for (const auto& run : contender.runs) {
      if (run.exitStatus != contender.expectedExit) {
        std::printf("  %s %s ended with exit code %d, not %d: no measurement\n", contender.name,
                    run.args.back().c_str(), run.exitStatus, contender.expectedExit);
        ran = false;
      }
    }
  }
  if (!ran) return 2;
  PrintMeasurements(contenders);
  return MeetsTargets(contenders[0], contenders[1]) ? 0 : 1;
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
