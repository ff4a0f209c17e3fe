// What a display step of the wait costs next to the least that such a step can cost. Every
// contender runs twice, for 20 display steps and for 1, all side by side on a node that stays
// down, so that the difference of the two runs is 19 steady steps without the start or the end:
//   vigilor        the built program, `/WaitUp:1:22` and `/WaitUp:1:2`, under a pseudo-terminal
//                  of 80 x 25;
//   display floor  display_floor, which does only a step's work: the two reads, a key poll, one
//                  small terminal write and an absolute sleep, under a pseudo-terminal too;
//   poll floor     poll_floor, which only preads the two bitmap bytes and sleeps;
//   shell loop     /bin/sh reading the bitmap bytes with od and sleeping 16 ticks.
// For each it reports per steady step the CPU time of the process and all its descendants (the
// median of five runs of each length), the system calls, the heap allocations (the program's
// only) and the bytes sent to the terminal; and the private memory (Private_Dirty) and peak
// memory (VmHWM) of a longer run. Every measured process and thread runs under ptrace, stopped
// only at its forks, its new threads and its exit, where its time on the CPU (the scheduler's
// run time, /proc/TID/schedstat, in nanoseconds) and its memory are read; one more pair of runs
// of each contender stops at every system call of its first process, to count them (the
// program's with a preloaded allocation counter), and is kept apart from the CPU times. Exits 1
// when the program misses one of its targets. When the Windows build is there, a second half
// runs vigilor.exe and display_floor_windows.exe the same way under Wine, with targets of its
// own.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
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
// Long runs whose CPU time is measured, for all but the shell loop.
constexpr int Repeats = 5;
// The CPU time of a long run is taken between the sleeps of these two steps, away from its
// start and its end: the steps after the first, up to the second, are measured.
constexpr int SampledFrom = 3;
constexpr int SampledTo = 19;
constexpr int SampledSteps = SampledTo - SampledFrom;
const auto StepDuration = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(StepTicks * TickSeconds));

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
  // Its threads and processes that have not yet ended, and the time on the CPU of those that
  // have (each read at its exit stop); with both, its time so far.
  std::set<pid_t> living;
  std::int64_t endedNanoseconds = 0;
  // Its time at the two sample moments of a measured run, in the sleeps of steps SampledFrom
  // and SampledTo; -1 until taken, or when the run had ended.
  std::int64_t sampledNanoseconds[2] = {-1, -1};
  Clock::time_point sampleDue[2] = {Clock::time_point::max(), Clock::time_point::max()};
  bool measured = false;  // its CPU time counts: a long run that does not count calls
  int outputBursts = 0;   // the terminal's writes, those less than half a step apart as one
  Clock::time_point lastOutput;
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
  bool followForks = false;  // its child processes are measured too (their system calls are not)
  bool onTickGrid = false;   // wakes at the boundaries of the global clock tick, as the program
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
  // Every thread is followed, so that each one's time is read at its exit.
  unsigned options = PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE;
  if (contender.followForks) options |= PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK;
  // Counting starts at the exec, so the gate is not counted.
  if (run.countCalls) options |= PTRACE_O_TRACEEXEC | PTRACE_O_TRACESYSGOOD;
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(std::uintptr_t{options})) != 0) {
    kill(pid, SIGKILL);
    Fail("ptrace(PTRACE_SEIZE)");
  }
  run.pid = pid;
  run.start = Clock::now();
  run.living.insert(pid);
  // Without a terminal its steps start at its launch; with one, its writes mark them.
  if (run.measured && !contender.terminal) {
    run.sampleDue[0] = run.start + (2 * SampledFrom - 1) * StepDuration / 2;
    run.sampleDue[1] = run.start + (2 * SampledTo - 1) * StepDuration / 2;
  }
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

// The thread's time on the CPU so far, from the scheduler (the first field of schedstat, in
// nanoseconds; exact, where the rusage times are sampled at the clock's ticks); 0 when unread.
std::int64_t RunNanoseconds(pid_t tid) {
  const std::string path = "/proc/" + std::to_string(tid) + "/schedstat";
  FILE* stream = std::fopen(path.c_str(), "re");
  if (stream == nullptr) return 0;
  long long nanoseconds = 0;
  if (std::fscanf(stream, "%lld", &nanoseconds) != 1) nanoseconds = 0;
  std::fclose(stream);
  return nanoseconds;
}

// A step's write comes at the end of its work, just before its sleep: its samples are taken
// half a step after the writes of the steps SampledFrom and SampledTo.
void ReadTerminal(Run& run) {
  char buffer[8192];
  const ssize_t count = read(run.master, buffer, sizeof buffer);
  if (count <= 0) {  // EIO once the program has closed the terminal
    close(run.master);
    run.master = -1;
    return;
  }
  run.terminalBytes += static_cast<std::size_t>(count);
  const Clock::time_point now = Clock::now();
  if (run.outputBursts == 0 || now - run.lastOutput > StepDuration / 2) {
    ++run.outputBursts;
    if (run.measured && run.outputBursts == SampledFrom) run.sampleDue[0] = now + StepDuration / 2;
    if (run.measured && run.outputBursts == SampledTo) run.sampleDue[1] = now + StepDuration / 2;
  }
  run.lastOutput = now;
}

// Takes the samples that are due: the run's time so far, its ended tasks' and its living ones'
// (each stopped or asleep then, when all runs share one core with the bench).
void TakeDueSamples(const std::vector<Run*>& runs) {
  const Clock::time_point now = Clock::now();
  for (Run* run : runs) {
    for (int sample = 0; sample < 2; ++sample) {
      if (run->sampleDue[sample] > now) continue;
      run->sampleDue[sample] = Clock::time_point::max();
      if (run->ended) continue;  // it ended sooner than its steps should have
      std::int64_t nanoseconds = run->endedNanoseconds;
      for (const pid_t task : run->living) nanoseconds += RunNanoseconds(task);
      run->sampledNanoseconds[sample] = nanoseconds;
    }
  }
}

// When a run is launched. One at a time, half a clock tick apart, so that no two wake in the
// same moment and each step meets caches the others have not just filled; starting a quarter
// tick after a tick boundary, so that the floors' wake-ups stay clear of the tick boundaries
// where the program wakes (it sleeps to the global tick grid), and the program's runs on every
// other one, each in a tick of its own.
struct Launching {
  Clock::time_point due;
  Contender* contender = nullptr;
  Run* run = nullptr;
  bool launched = false;
};

std::vector<Launching> LaunchSchedule(std::vector<Contender>& contenders) {
  std::vector<std::pair<Contender*, Run*>> program;
  std::vector<std::pair<Contender*, Run*>> others;
  for (auto& contender : contenders) {
    for (auto& run : contender.runs) {
      (contender.onTickGrid ? program : others).emplace_back(&contender, &run);
    }
  }
  const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  const double first = (std::floor(now / TickSeconds) + 1.25) * TickSeconds;
  const auto at = [first](std::size_t slot) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(first + static_cast<double>(slot) * TickSeconds / 2)));
  };
  std::vector<Launching> launches;
  std::size_t nextProgram = 0;
  std::size_t nextOther = 0;
  while (nextProgram < program.size() || nextOther < others.size()) {
    const bool programSlot = launches.size() % 2 == 0 && nextProgram < program.size();
    const auto& [contender, run] =
        programSlot || nextOther == others.size() ? program[nextProgram++] : others[nextOther++];
    launches.push_back({at(launches.size()), contender, run});
  }
  return launches;
}

void LaunchDue(std::vector<Launching>& launches, const sigset_t& childSignalMask) {
  const Clock::time_point now = Clock::now();
  for (Launching& launch : launches) {
    if (launch.launched || launch.due > now) continue;
    Launch(*launch.contender, *launch.run, childSignalMask);
    launch.launched = true;
  }
}

// Milliseconds to the next due sample or launch, at most a second.
int MillisecondsToNext(const std::vector<Run*>& runs, const std::vector<Launching>& launches) {
  Clock::time_point next = Clock::now() + std::chrono::seconds(1);
  for (const Run* run : runs) next = std::min({next, run->sampleDue[0], run->sampleDue[1]});
  for (const Launching& launch : launches) {
    if (!launch.launched) next = std::min(next, launch.due);
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  return static_cast<int>(std::max<decltype(wait)>(wait, 0));
}

// A traced thread or process that no contender launched: whose run it belongs to, and whether
// it is a process of its own (a thread shares its process's memory).
struct Descendant {
  Contender* contender = nullptr;
  Run* run = nullptr;
  bool process = false;
};

// What Reap keeps from one call to the next: the traced descendants by thread id, and those
// that have had their first stop.
struct Tracees {
  std::map<pid_t, Descendant> descendants;
  std::set<pid_t> stopped;
};

// Where a fork or clone event of pid puts the new thread or process: with the run of its maker.
void NoteNewTask(pid_t pid, int event, Run* launched, Contender* launcher, Tracees& tracees) {
  unsigned long child = 0;
  if (ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &child) != 0) return;
  Descendant descendant;
  if (launched != nullptr) {
    descendant = {launcher, launched, false};
  } else if (auto found = tracees.descendants.find(pid); found != tracees.descendants.end()) {
    descendant = found->second;
  } else {
    return;
  }
  descendant.process = event != PTRACE_EVENT_CLONE;
  if (descendant.process) ++descendant.contender->children;
  descendant.run->living.insert(static_cast<pid_t>(child));
  tracees.descendants[static_cast<pid_t>(child)] = descendant;
}

// At a descendant's exit stop: its time counts for its run, and a process's peak memory.
void NoteDescendantExit(pid_t pid, std::int64_t nanoseconds, Tracees& tracees) {
  const auto found = tracees.descendants.find(pid);
  if (found == tracees.descendants.end()) return;
  found->second.run->endedNanoseconds += nanoseconds;
  found->second.run->living.erase(pid);
  if (!found->second.process) return;
  Contender& contender = *found->second.contender;
  contender.largestChildPeakKiB =
      std::max(contender.largestChildPeakKiB, ProcKiB(pid, "status", "VmHWM:"));
}

// Takes every pending ptrace stop and ending. The traced threads and processes that no
// contender launched are its runs' descendants; every one's time counts for its run, read at
// its exit stop, so that a process that left its parent (Wine's conhost) counts as well.
void Reap(std::vector<Contender>& contenders, Tracees& tracees) {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG | __WALL);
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
        const std::int64_t nanoseconds = RunNanoseconds(pid);
        if (launched != nullptr) {
          launched->endedNanoseconds += nanoseconds;
          launched->living.erase(pid);
          launched->peakKiB = ProcKiB(pid, "status", "VmHWM:");
          launched->privateDirtyKiB = ProcKiB(pid, "smaps_rollup", "Private_Dirty:");
        } else {
          NoteDescendantExit(pid, nanoseconds, tracees);
        }
      } else if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK ||
                 event == PTRACE_EVENT_CLONE) {
        NoteNewTask(pid, event, launched, launcher, tracees);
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
    if (launched == nullptr) continue;  // a descendant's ending, counted at its exit stop
    launched->wallSeconds = std::chrono::duration<double>(Clock::now() - launched->start).count();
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
  std::vector<Launching> launches = LaunchSchedule(contenders);
  std::vector<Run*> runs;
  for (const Launching& launch : launches) runs.push_back(launch.run);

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
    if (poll(fds.data(), fds.size(), MillisecondsToNext(runs, launches)) < 0) {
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
    TakeDueSamples(runs);
    LaunchDue(launches, previous);
  }
  close(signals);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Per steady step: the long run's figure less the short run's, over the steps between them.
struct PerStep {
  double cpuMs = -1;  // the median of the measured runs'; -1: none measured
  double leastCpuMs = -1;
  double mostCpuMs = -1;
  int measuredRuns = 0;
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

// The CPU time per step of each measured run between its two samples, in milliseconds,
// least first; a run whose samples are missing has none.
std::vector<double> CpuMillisecondsPerStep(const Contender& contender) {
  std::vector<double> times;
  for (const Run& run : contender.runs) {
    const std::int64_t from = run.sampledNanoseconds[0];
    const std::int64_t to = run.sampledNanoseconds[1];
    if (!run.measured || from < 0 || to < 0) continue;
    times.push_back(static_cast<double>(to - from) / 1e6 / SampledSteps);
  }
  std::sort(times.begin(), times.end());
  return times;
}

double Median(const std::vector<double>& sorted) {
  const std::size_t middle = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

PerStep PerSteadyStep(const Contender& contender) {
  PerStep step;
  const std::vector<double> times = CpuMillisecondsPerStep(contender);
  if (!times.empty()) {
    step.cpuMs = Median(times);
    step.leastCpuMs = times.front();
    step.mostCpuMs = times.back();
    step.measuredRuns = static_cast<int>(times.size());
  }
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

// The runs of a contender: repeats long runs, whose CPU time is measured, and a short one;
// then one of each length that counts calls.
std::vector<Run> RunsOf(const std::vector<std::string>& program, const std::string& longArg,
                        const std::string& shortArg, int repeats, bool count) {
  std::vector<Run> runs;
  const auto add = [&](Role role, const std::string& arg) {
    Run run;
    run.role = role;
    run.args = program;
    run.args.push_back(arg);
    run.countCalls = role == Role::CountingLong || role == Role::CountingShort;
    run.measured = role == Role::Long;
    runs.push_back(run);
  };
  for (int repeat = 0; repeat < repeats; ++repeat) add(Role::Long, longArg);
  add(Role::Short, shortArg);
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
  vigilor.onTickGrid = true;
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
  std::printf("\n  %-14s %9s %17s %10s %12s %8s %11s  %s\n", "per steady step", "CPU ms",
              "range of the runs", "vigilor/x", "system calls", "bytes", "wall error",
              "memory of the long run");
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
    char range[48] = "-";
    if (step.measuredRuns > 0) {
      std::snprintf(range, sizeof range, "%.4f-%.4f (%d)", step.leastCpuMs, step.mostCpuMs,
                    step.measuredRuns);
    }
    std::printf("  %-14s %9s %17s %10.2f %12s %8s %+9.3f %%  %s\n", contender.name,
                Figure(step.cpuMs, "%.4f").c_str(), range,
                step.cpuMs > 0 ? program.cpuMs / step.cpuMs : 0.0,
                Figure(step.calls, "%.2f").c_str(), Figure(step.bytes, "%.1f").c_str(),
                100.0 * (longRun.wallSeconds - schedule) / schedule, memory);
  }
  std::printf(
      "  (CPU: the scheduler's run time of the process, its threads and its descendants over the "
      "%d steps\n   after step %d of each long run, the median of the runs; their range, least "
      "to most, and how many;\n   wall error: launch to end of the long run against its %d "
      "ticks; the calls are counted in runs of their own)\n",
      SampledSteps, SampledFrom, LongSteps * StepTicks);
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

// The BBS tree of the second half as a Windows set-up names it: drive paths (the host root is
// Wine's drive Z:) and the names as the BBS writes them, in upper case, so that no name needs
// Wine's search for another case. Every node down, as in the first half.
class WindowsTree {
 public:
  WindowsTree() : status_(package_.Dir() + "/PCB/USERNET.XXX", 10, 128) {
    std::vector<std::string> nodeDirs;
    for (int node = 1; node <= 10; ++node) {
      const std::string dir = "PCB/NODE" + std::to_string(node);
      nodeDirs.push_back(WindowsName(package_.Path(dir)));
      package_.WriteFile(dir + "/PCBOARD.DAT",
                         vigilor::testing::BbsConfigText(WindowsName(status_.Path())));
    }
    package_.WriteConfiguredPackage({}, nodeDirs);
  }

  std::string PackageDir() const { return WindowsName(package_.Dir()); }
  std::string Status() const { return WindowsName(status_.Path()); }
  // The POSIX path of the status file, for a run that needs no Windows name.
  const std::string& StatusOnHost() const { return status_.Path(); }

 private:
  static std::string WindowsName(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
  }

  vigilor::testing::PackageFixture package_;
  vigilor::testing::NodeStatusFile status_;
};

// vigilor.exe and the Windows display floor, each through Wine under a pseudo-terminal, which
// Wine's console (its conhost process, a descendant that leaves its parent) draws on.
std::vector<Contender> MakeWindowsContenders(const WindowsTree& tree, const WindowsBuild& build) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TERM=xterm-256color"};
  if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
  std::vector<Contender> contenders(3);
  Contender& program = contenders[0];
  Contender& floor = contenders[1];
  Contender& look = contenders[2];
  program.name = "vigilor.exe";
  program.environment = environment;
  program.environment.push_back("TOLVANE=" + tree.PackageDir());
  program.terminal = true;
  program.onTickGrid = true;
  program.followForks = true;
  program.expectedExit = 10;
  program.runs = RunsOf({build.wineRun, build.program}, "/WaitUp:1:" + std::to_string(LongWait),
                        "/WaitUp:1:" + std::to_string(ShortWait), Repeats, true);
  floor.name = "Windows floor";
  floor.environment = environment;
  floor.terminal = true;
  floor.followForks = true;
  floor.runs = RunsOf({build.wineRun, build.floor, tree.Status()}, std::to_string(LongSteps),
                      std::to_string(ShortSteps), Repeats, true);
  look = floor;
  look.name = "floor + look";
  for (Run& run : look.runs) run.args.emplace_back("look");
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

// Under Wine: at most 1.25 times the floor's system calls and 1.5 times its CPU time. The look
// at the status file's name is kept at every step; where it alone costs more calls than the
// first target allows, the program less its look is held to it.
bool MeetsWindowsTargets(const std::vector<Contender>& contenders) {
  const PerStep program = PerSteadyStep(contenders[0]);
  const PerStep floor = PerSteadyStep(contenders[1]);
  const PerStep look = PerSteadyStep(contenders[2]);
  const double lookCalls = look.calls - floor.calls;
  std::printf("\nvigilor.exe against its targets under Wine:\n");
  const double calls = program.calls / floor.calls;
  bool callsMet = calls <= 1.25;
  if (!callsMet && lookCalls > 0.25 * floor.calls) {
    std::printf(
        "  system calls per steady step / floor's  %8.3f x     (the look at the name alone "
        "costs %.1f calls, more\n    than the target's 25 %% of the floor's %.1f)\n",
        calls, lookCalls, floor.calls);
    callsMet = Report("calls less the look's / floor's", (program.calls - lookCalls) / floor.calls,
                      "x", 1.25, "at most");
  } else {
    Report("system calls per steady step / floor's", calls, "x", 1.25, "at most");
  }
  const bool cpuMet =
      Report("CPU per steady step / floor's", program.cpuMs / floor.cpuMs, "x", 1.5, "at most");
  const bool met = callsMet && cpuMet;
  std::printf("%s\n", met ? "PASS" : "FAIL");
  return met;
}

// The second half, when the Windows build is there: vigilor.exe beside the Windows floor and
// the floor with the program's look at the name. False when it could not measure; met says
// whether the targets were met (true when nothing was measured).
bool MeasureUnderWine(bool& met) {
  met = true;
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
      "  floor + look   the same with the program's look at the name each step: an open for "
      "attributes,\n                 the file index, the length, a close\n"
      "  (CPU and memory include the console's process; not the prefix's wineserver, which all "
      "the runs share)\n",
      build.program.c_str(), build.floor.c_str());
  std::fflush(stdout);
  const WindowsTree tree;
  std::printf("  the BBS tree as drive Z: names it: %s\n", tree.Status().c_str());
  if (!StartWine(build, tree.StatusOnHost())) {
    std::printf("  the Windows floor did not run under Wine: no measurement\n");
    return false;
  }
  std::vector<Contender> contenders = MakeWindowsContenders(tree, build);
  RunSideBySide(contenders);
  if (!AllRan(contenders)) return false;
  PrintMeasurements(contenders);
  met = MeetsWindowsTargets(contenders);
  return true;
}

bool MeetsTargets(const Contender& vigilor, const Contender& display) {
  const PerStep program = PerSteadyStep(vigilor);
  const PerStep floor = PerSteadyStep(display);
  std::printf("\nvigilor against its targets:\n");
  bool met = true;
  met &= Report("system calls per steady step", program.calls, "calls", 8, "at most");
  met &= Report("bytes per steady step", program.bytes, "bytes", 12, "at most");
  met &= Report("CPU per steady step / display floor's", program.cpuMs / floor.cpuMs, "x", 1.25,
                "at most");
  met &= Report("heap allocations per steady step", program.allocations, "", 0, "at most");
  met &= Report("private memory (Private_Dirty)", MiB(RunOf(vigilor, Role::Long)->privateDirtyKiB),
                "MiB", 0.5, "at most");
  std::printf("%s\n", met ? "PASS" : "FAIL");
  return met;
}

// The cores the bench and all it runs may use, as "core 3" or "cores 0-14"; the CPU times are
// steadiest on one idle core (taskset -c N).
std::string CoresText() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return "cores unknown";
  std::string text;
  int count = 0;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (!CPU_ISSET(core, &cores)) continue;
    int last = core;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &cores)) ++last;
    text += (text.empty() ? "" : ",") + std::to_string(core);
    if (last > core) text += "-" + std::to_string(last);
    count += last - core + 1;
    core = last;
  }
  return (count == 1 ? "core " : "cores ") + text;
}

int RunBench() {
  vigilor::testing::BbsFixture bbs;  // every node down, and it stays down
  const std::string status = bbs.Status().Path();
  char pause[32];
  std::snprintf(pause, sizeof pause, "%.6f", StepTicks * TickSeconds);
  const std::string cores = CoresText();
  std::vector<Contender> contenders = MakeContenders(bbs, status, pause);

  std::printf(
      "wait_bench: runs of %d and of %d display steps of %d clock ticks on a node that stays "
      "down, side by side; per steady step: the difference over %d steps\n"
      "  vigilor        %s /WaitUp:1:%d and /WaitUp:1:%d under a pseudo-terminal of 80 x 25\n"
      "  display floor  %s: two preads, a key poll, one terminal write, an absolute sleep\n"
      "  poll floor     %s: a pread of bytes 9-10, then sleep to the next 16-tick boundary\n"
      "  shell loop     /bin/sh: od of bytes 9-10 of the status file, then sleep %s\n"
      "  all on %s%s\n",
      LongSteps, ShortSteps, StepTicks, SteadySteps, VIGILOR_BINARY, LongWait, ShortWait,
      DISPLAY_FLOOR_BINARY, POLL_FLOOR_BINARY, pause, cores.c_str(),
      cores.rfind("core ", 0) == 0 ? ""
                                   : " (not pinned: taskset -c N wait_bench runs all on core N)");
  std::fflush(stdout);
  RunSideBySide(contenders);
  if (!AllRan(contenders)) return 2;
  PrintMeasurements(contenders);
  const bool met = MeetsTargets(contenders[0], contenders[1]);
  // Apart from the runs above, so that Wine's start-ups do not weigh on their times.
  bool wineMet = true;
  if (!MeasureUnderWine(wineMet)) return 2;
  return met && wineMet ? 0 : 1;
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
