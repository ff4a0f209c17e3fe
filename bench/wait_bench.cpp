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
// program misses one of its targets. When the Windows build is there, a second half runs
// vigilor.exe and display_floor_windows.exe the same way under Wine, with no targets.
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
#include <cstring>
#include <exception>
#include <map>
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
  // Of its descendants that left their parent (Wine's conhost), which no rusage above holds.
  double orphanCpuSeconds = 0;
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
  bool followForks = false;  // its descendants are measured too (their system calls are not)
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

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A traced process that no contender launched: whose run it belongs to, and its parent then.
struct Descendant {
  Contender* contender = nullptr;
  Run* run = nullptr;
  pid_t parent = -1;
};

// The parent process of pid now, from /proc; -1 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* stream = std::fopen(path.c_str(), "re");
  if (stream == nullptr) return -1;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, stream) != nullptr;
  std::fclose(stream);
  const char* afterName = read ? std::strrchr(line, ')') : nullptr;
  int parent = -1;
  if (afterName == nullptr || std::sscanf(afterName, ") %*c %d", &parent) != 1) return -1;
  return parent;
}

// What Reap keeps from one call to the next: the traced descendants by process, those that
// have had their first stop, and those that left their parent (their time counts).
struct Tracees {
  std::map<pid_t, Descendant> descendants;
  std::set<pid_t> stopped;
  std::set<pid_t> orphans;
};

// Where a fork event of pid puts the new process: with the run of its forker.
void NoteFork(pid_t pid, Run* launched, Contender* launcher, Tracees& tracees) {
  unsigned long child = 0;
  if (ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &child) != 0) return;
  Descendant descendant;
  if (launched != nullptr) {
    descendant = {launcher, launched, pid};
  } else if (auto found = tracees.descendants.find(pid); found != tracees.descendants.end()) {
    descendant = {found->second.contender, found->second.run, pid};
  } else {
    return;
  }
  ++descendant.contender->children;
  tracees.descendants[static_cast<pid_t>(child)] = descendant;
}

// At a descendant's exit stop: its peak memory, and whether it left its parent.
void NoteDescendantExit(pid_t pid, long peakKiB, Tracees& tracees) {
  const auto found = tracees.descendants.find(pid);
  if (found == tracees.descendants.end()) return;
  Contender& contender = *found->second.contender;
  contender.largestChildPeakKiB = std::max(contender.largestChildPeakKiB, peakKiB);
  if (ParentOf(pid) != found->second.parent) tracees.orphans.insert(pid);
}

// Takes every pending ptrace stop and ending. The traced processes that no contender launched
// are descendants of the contenders that follow forks; the time of one that left its parent
// counts for its run, since no rusage of the run holds it.
void Reap(std::vector<Contender>& contenders, Tracees& tracees) {
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t pid = wait4(-1, &status, WNOHANG | __WALL, &usage);
    if (pid <= 0) return;
    Run* launched = nullptr;
    Contender* launcher = nullptr;
    for (auto& contender : contenders) {
      for (auto& run : contender.runs) {
        if (run.pid == pid) {
          launched = &run;
          launcher = &contender;
        }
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
          NoteDescendantExit(pid, peak, tracees);
        }
      } else if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK) {
        NoteFork(pid, launched, launcher, tracees);
      } else if (event == PTRACE_EVENT_EXEC) {
        if (launched != nullptr) launched->execed = true;
      } else if (event == 0 && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        if (launched != nullptr) ++launched->calls;
      } else if (event == 0) {
        // A new descendant's first stop is ours; any other signal goes on to the process.
        const bool first = launched == nullptr && tracees.stopped.insert(pid).second;
        if (!(first && WSTOPSIG(status) == SIGSTOP)) deliver = WSTOPSIG(status);
      }
      if (launched == nullptr && event != 0) tracees.stopped.insert(pid);
      const bool counting = launched != nullptr && launched->countCalls && launched->execed;
      ptrace(counting ? PTRACE_SYSCALL : PTRACE_CONT, pid, nullptr,
             reinterpret_cast<void*>(std::intptr_t{deliver}));
      continue;
    }
    if (launched == nullptr) {
      // A descendant's ending: its own parent reaps it and counts it, unless it left it.
      const auto found = tracees.descendants.find(pid);
      if (found != tracees.descendants.end() && tracees.orphans.count(pid) != 0) {
        found->second.run->orphanCpuSeconds += CpuSeconds(usage);
      }
      continue;
    }
    launched->wallSeconds = std::chrono::duration<double>(Clock::now() - launched->start).count();
    launched->usage = usage;
    launched->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    launched->ended = true;
  }
}

void RunSideBySide(std::vector<Contender>& contenders) {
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

  Tracees tracees;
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
    Reap(contenders, tracees);
  }
  close(signals);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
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
    if (run.role == role) least = std::min(least, CpuSeconds(run.usage) + run.orphanCpuSeconds);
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

// The side-by-side table of the figures per steady step; the first contender is the program.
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
                    " (%.2f MiB VmHWM the largest of %d descendants)",
                    MiB(contender.largestChildPeakKiB), contender.children);
    }
    std::printf("  %-14s %12.4f %11.2f %12s %11s %+9.3f %%  %s\n", contender.name, step.cpuMs,
                step.cpuMs > 0 ? program.cpuMs / step.cpuMs : 0.0,
                Figure(step.calls, "%.2f").c_str(), Figure(step.bytes, "%.1f").c_str(),
                100.0 * (longRun.wallSeconds - schedule) / schedule, memory);
  }
  std::printf(
      "  (CPU: user + system time of the process and its descendants; wall error: launch to end "
      "of the\n   long run against its %d ticks; the calls are counted in runs of their own)\n",
      LongSteps * StepTicks);
}

// The Windows build that the second half measures under Wine: its runner of Windows programs
// (the build's own Wine prefix), vigilor.exe and the Windows display floor.
struct WindowsBuild {
  std::string wineRun = std::string(WINDOWS_BUILD_DIR) + "/wine_run.sh";
  std::string program = std::string(WINDOWS_BUILD_DIR) + "/src/vigilor.exe";
  std::string floor = std::string(WINDOWS_BUILD_DIR) + "/bench/display_floor_windows.exe";

  bool Built() const {
    return access(wineRun.c_str(), X_OK) == 0 && access(program.c_str(), R_OK) == 0 &&
           access(floor.c_str(), R_OK) == 0;
  }
};

// vigilor.exe and the Windows display floor, each through Wine under a pseudo-terminal, which
// Wine's console (its conhost process, a descendant that leaves its parent) draws on. The
// fixture's paths are POSIX paths, which Wine reaches through its drive Z:.
std::vector<Contender> MakeWindowsContenders(const vigilor::testing::BbsFixture& bbs,
                                             const std::string& status, const WindowsBuild& build) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TERM=xterm-256color"};
  if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
  std::vector<Contender> contenders(2);
  Contender& program = contenders[0];
  Contender& floor = contenders[1];
  program.name = "vigilor.exe";
  program.environment = environment;
  program.environment.push_back("TOLVANE=" + bbs.Package().Dir());
  program.terminal = true;
  program.followForks = true;
  program.expectedExit = 10;
  program.runs = RunsOf({build.wineRun, build.program}, "/WaitUp:1:" + std::to_string(LongWait),
                        "/WaitUp:1:" + std::to_string(ShortWait), Repeats, true);
  floor.name = "Windows floor";
  floor.environment = environment;
  floor.terminal = true;
  floor.followForks = true;
  floor.runs = RunsOf({build.wineRun, build.floor, status}, std::to_string(LongSteps),
                      std::to_string(ShortSteps), Repeats, true);
  return contenders;
}

// A run of the floor for no steps, so that the prefix exists and its wineserver runs before
// the measured runs start: a server that a traced run started would be traced too.
bool StartWine(const WindowsBuild& build, const std::string& status) {
  const std::string command =
      "'" + build.wineRun + "' '" + build.floor + "' '" + status + "' 0 </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// True when every run ended as its contender should; else says which did not.
bool AllRan(const std::vector<Contender>& contenders) {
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
  return ran;
}

// The second half, when the Windows build is there: vigilor.exe beside the Windows floor.
// It has no targets; it shows what a step costs under Wine's console.
bool MeasureUnderWine(const vigilor::testing::BbsFixture& bbs, const std::string& status) {
  const WindowsBuild build;
  if (!build.Built()) {
    std::printf(
        "\nNo Windows build in %s (cmake --preset windows && cmake --build --preset "
        "windows): nothing measured under Wine\n",
        WINDOWS_BUILD_DIR);
    return true;
  }
  std::printf(
      "\nUnder Wine, the same runs side by side, each under a pseudo-terminal of 80 x 25 that "
      "Wine's console draws on:\n"
      "  vigilor.exe    %s\n"
      "  Windows floor  %s: two ReadFile, a key look, one WriteConsoleOutputW of the counter's "
      "3 cells,\n                 a waitable-timer sleep to the next 16-tick boundary\n"
      "  (CPU and memory include the console's process; not the prefix's wineserver, which all "
      "the runs share)\n",
      build.program.c_str(), build.floor.c_str());
  std::fflush(stdout);
  if (!StartWine(build, status)) {
    std::printf("  the Windows floor did not run under Wine: no measurement\n");
    return false;
  }
  std::vector<Contender> contenders = MakeWindowsContenders(bbs, status, build);
  RunSideBySide(contenders);
  if (!AllRan(contenders)) return false;
  PrintMeasurements(contenders);
  return true;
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
  RunSideBySide(contenders);
  if (!AllRan(contenders)) return 2;
  PrintMeasurements(contenders);
  const bool met = MeetsTargets(contenders[0], contenders[1]);
  // Apart from the runs above, so that Wine's start-ups do not weigh on their times.
  if (!MeasureUnderWine(bbs, status)) return 2;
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
