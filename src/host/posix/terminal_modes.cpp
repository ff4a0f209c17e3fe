// sigaltstack and SA_ONSTACK are of POSIX's XSI option, which every POSIX host has.
#define _XOPEN_SOURCE 700  // NOLINT(bugprone-reserved-identifier): a feature test macro

#include "host/posix/terminal_modes.h"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "host/posix/posix_member.h"
#include "host/posix/system_calls.h"

namespace vigilor::posix {
namespace {

// Everything a signal handler needs to put the terminal back, prepared in advance.
struct SavedModes {
  std::array<char, 256> onBytes{};  // the modes in the order they were switched on
  std::size_t onLength = 0;
  std::array<char, 256> offBytes{};  // their undo, latest first
  std::size_t offLength = 0;
  std::array<char, 16> toneStopBytes{};
  std::size_t toneStopLength = 0;
  int toneFd = -1;
  int terminalFd = -1;  // the terminal whose foreground group decides who holds it
  pid_t ownGroup = 0;   // the program never changes its process group, so it is asked once
  termios original{};
  termios raw{};
  bool rawInput = false;       // standard input is a terminal, raw while held
  bool originalKnown = false;  // its own modes, read when the program first took it
  std::atomic<bool> active{false};
  std::atomic<bool> ended{false};  // restored for good: never taken again
};

SavedModes savedModes;
volatile sig_atomic_t redrawRequested = 0;
// The last answer of the foreground test, good until the program next waits or a signal comes:
// the shell moves the program only while it sleeps, or with a signal that stops or resumes it.
volatile sig_atomic_t foregroundKnown = 0;
bool lastForeground = true;

// CAN ends an escape sequence that an interrupted write may have left half sent.
constexpr std::string_view CancelSequence = "\x18";

// The signals whose default action ends the process and that end it with 128 + signal
// instead, as a shell would report them.
constexpr std::array ExitSignals{SIGINT, SIGTERM, SIGHUP};
// The other signals whose default action ends the process: each takes it after the restore.
// The system's own such signals come from its member (MemberFatalSignals).
constexpr std::array FatalSignals{SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};

// Room for the fatal handler when the fault was a stack overflow.
alignas(16) std::array<char, std::size_t{64} * 1024> alternateStack;

void StopTone() {
  if (savedModes.toneFd >= 0) {
    WriteAll(savedModes.toneFd, {savedModes.toneStopBytes.data(), savedModes.toneStopLength});
  }
}

// Switches the modes off; the terminal's own settings go back too unless another process
// group owns them now. SIGTTOU is held off, so that a run in the background is not stopped.
void UndoModes(bool settings) {
  sigset_t stopSignal;
  sigset_t previous;
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &stopSignal, &previous);
  if (savedModes.offLength > 0) {
    WriteAll(STDOUT_FILENO, CancelSequence);
    WriteAll(STDOUT_FILENO, {savedModes.offBytes.data(), savedModes.offLength});
  }
  if (settings && savedModes.rawInput && savedModes.originalKnown) {
    RetryAfterSignal([] { return tcsetattr(STDIN_FILENO, TCSANOW, &savedModes.original); });
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Holds off every signal for its lifetime; one that comes meanwhile is delivered at the end.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

void TakeTerminal() {
  // No signal may come between marking the modes active and switching them on: a stop there
  // would restore first and leave the program switching the modes on while stopped, or in the
  // background. Held off, it comes once the modes are on, and its handler undoes them.
  const SignalsHeld held;
  if (savedModes.rawInput && !savedModes.originalKnown) {
    termios original{};
    if (RetryAfterSignal([&] { return tcgetattr(STDIN_FILENO, &original); }) != 0) {
      savedModes.rawInput = false;
    } else {
      termios raw = original;
      raw.c_iflag &=
          ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      // Reads return at once with what is there.
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 0;
      savedModes.original = original;
      savedModes.raw = raw;
      savedModes.originalKnown = true;
    }
  }
  savedModes.active = true;
  // TCSANOW: keys typed before the program took the terminal stay in its input queue.
  if (savedModes.rawInput) {
    RetryAfterSignal([] { return tcsetattr(STDIN_FILENO, TCSANOW, &savedModes.raw); });
  }
  WriteAll(STDOUT_FILENO, {savedModes.onBytes.data(), savedModes.onLength});
  redrawRequested = 1;
}

bool InForeground() {
  if (savedModes.terminalFd < 0) return true;
  if (foregroundKnown != 0) return lastForeground;
  // Marked before the question, so that a signal meanwhile leaves it to be asked again.
  foregroundKnown = 1;
  const pid_t group = tcgetpgrp(savedModes.terminalFd);
  // A terminal that is not the controlling one has no foreground group to give way to.
  lastForeground = group < 0 || group == savedModes.ownGroup;
  return lastForeground;
}

void EndOnSignal(int signalNumber) {
  RestoreTerminal();
  _exit(128 + signalNumber);
}

void EndWithDefaultAction(int signalNumber) {
  const int savedErrno = errno;
  RestoreTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  // Delivered once the handler returns and the signal is unblocked; a fault repeats anyway.
  raise(signalNumber);
  errno = savedErrno;
}

void StopOnSignal(int) {
  const int savedErrno = errno;
  if (savedModes.active.exchange(false)) UndoModes(true);
  raise(SIGSTOP);
  // The main thread takes the terminal again at its next wait, if the run is in the foreground.
  redrawRequested = 1;
  foregroundKnown = 0;
  errno = savedErrno;
}

void NoteRedraw(int) {
  redrawRequested = 1;
  foregroundKnown = 0;
}

void Install(int signalNumber, void (*handler)(int), int flags = 0) {
  struct sigaction previous {};
  if (sigaction(signalNumber, nullptr, &previous) != 0) return;
  // An ignored signal (nohup, a background job of a shell without job control) stays so.
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // Every other signal waits while a handler restores the terminal.
  sigfillset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

void RestoreAtExit() {
  RestoreTerminal();
}

[[noreturn]] void RestoreAndAbort() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void LeaveSignalsToTheirDefaults() {
  savedModes.terminalFd = -1;
  savedModes.rawInput = false;
  savedModes.ended = true;
  savedModes.active = false;
  savedModes.toneFd = -1;
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN ||
        previous.sa_handler == SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

bool EnterRawInput() {
  if (isatty(STDIN_FILENO) == 0) return false;
  savedModes.rawInput = true;
  HoldTerminalWhileForeground();
  return savedModes.rawInput;
}

void SwitchTerminalMode(std::string_view on, std::string_view off) {
  if (savedModes.onLength + on.size() > savedModes.onBytes.size() ||
      savedModes.offLength + off.size() > savedModes.offBytes.size()) {
    return;
  }
  std::copy(on.begin(), on.end(), savedModes.onBytes.begin() + savedModes.onLength);
  savedModes.onLength += on.size();
  const auto offBegin = savedModes.offBytes.begin();
  std::copy_backward(offBegin, offBegin + savedModes.offLength,
                     offBegin + savedModes.offLength + off.size());
  std::copy(off.begin(), off.end(), offBegin);
  savedModes.offLength += off.size();
  if (savedModes.active) {
    WriteAll(STDOUT_FILENO, on);
  } else {
    HoldTerminalWhileForeground();
  }
}

void SetToneDevice(int fd, std::string_view stopBytes) {
  if (stopBytes.size() > savedModes.toneStopBytes.size()) return;
  std::copy(stopBytes.begin(), stopBytes.end(), savedModes.toneStopBytes.begin());
  savedModes.toneStopLength = stopBytes.size();
  savedModes.toneFd = fd;
}

void InstallSignalHandlers() {
  savedModes.terminalFd = isatty(STDIN_FILENO) != 0    ? STDIN_FILENO
                          : isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO
                                                       : -1;
  savedModes.ownGroup = getpgrp();
  foregroundKnown = 0;
  savedModes.ended = false;
  signal(SIGPIPE, SIG_IGN);
  for (const int signalNumber : ExitSignals) Install(signalNumber, EndOnSignal);
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  sigaltstack(&stack, nullptr);
  for (const int signalNumber : FatalSignals) {
    Install(signalNumber, EndWithDefaultAction, SA_ONSTACK);
  }
  for (const int signalNumber : MemberFatalSignals()) {
    Install(signalNumber, EndWithDefaultAction, SA_ONSTACK);
  }
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    Install(signalNumber, EndWithDefaultAction);
  }
  Install(SIGTSTP, StopOnSignal);
  Install(SIGCONT, NoteRedraw);
  Install(SIGWINCH, NoteRedraw);
  std::set_terminate(RestoreAndAbort);
  static bool registered = false;
  if (!registered) std::atexit(RestoreAtExit);
  registered = true;
}

bool HoldTerminalWhileForeground() {
  const bool foreground = InForeground();
  if (savedModes.ended) return foreground;
  if (foreground && !savedModes.active) {
    TakeTerminal();
  } else if (!foreground && savedModes.active.exchange(false)) {
    // The foreground job owns the terminal's settings now; only the modes are switched off.
    UndoModes(false);
  }
  return foreground;
}

void ForgetForeground() {
  foregroundKnown = 0;
}

void RestoreTerminal() {
  StopTone();
  savedModes.ended = true;
  if (savedModes.active.exchange(false)) UndoModes(true);
}

bool TakeRedrawRequest() {
  if (redrawRequested == 0) return false;
  redrawRequested = 0;
  return true;
}

}  // namespace vigilor::posix
