/*
 * Keeps one static record of how to put the terminal back, filled in ahead so that a signal
 * handler only has to write it out. EnterRawInput and SwitchTerminalMode add to it and set active;
 * RestoreTerminal takes active back with an atomic exchange, so repeated calls undo the modes
 * once. SIGTSTP undoes them, stops the process and replays them on resuming. Redraw requests
 * travel through a separate flag.
 */
#include "platform/posix/terminal_modes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/system_calls.h"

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
  termios original{};
  termios raw{};
  bool rawInput = false;
  std::atomic<bool> active{false};
};

SavedModes savedModes;
volatile sig_atomic_t redrawRequested = 0;

// CAN ends an escape sequence that an interrupted write may have left half sent.
constexpr std::string_view CancelSequence = "\x18";

void StopTone() {
  if (savedModes.toneFd >= 0) {
    WriteAll(savedModes.toneFd, {savedModes.toneStopBytes.data(), savedModes.toneStopLength});
  }
}

void UndoModes() {
  StopTone();
  if (savedModes.offLength > 0) {
    WriteAll(STDOUT_FILENO, CancelSequence);
    WriteAll(STDOUT_FILENO, {savedModes.offBytes.data(), savedModes.offLength});
  }
  if (savedModes.rawInput) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes.original);
}

// Replays the on bytes in their first order, and asks for a redraw because the screen may have
// changed during the stop.
void RedoModes() {
  if (savedModes.rawInput) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes.raw);
  WriteAll(STDOUT_FILENO, {savedModes.onBytes.data(), savedModes.onLength});
  savedModes.active = true;
  redrawRequested = 1;
}

// _exit skips the atexit handlers, so the restore is called here. SIGINT, number 2, gives exit
// code 130.
void EndOnSignal(int signalNumber) {
  RestoreTerminal();
  _exit(128 + signalNumber);
}

// The process stops inside raise, and the redo runs once it is continued. errno is put back for
// the code that was interrupted.
void StopOnSignal(int) {
  const int savedErrno = errno;
  const bool wasActive = savedModes.active.exchange(false);
  if (wasActive) UndoModes();
  raise(SIGSTOP);
  if (wasActive) RedoModes();
  errno = savedErrno;
}

void NoteRedraw(int) {
  redrawRequested = 1;
}

void Install(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The terminating signals wait while another handler restores the terminal.
  for (const int blocked : {SIGINT, SIGTERM, SIGHUP, SIGTSTP}) sigaddset(&action.sa_mask, blocked);
  sigaction(signalNumber, &action, nullptr);
}

void RestoreAtExit() {
  RestoreTerminal();
}

}  // namespace

bool EnterRawInput() {
  termios original{};
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &original) != 0) return false;
  termios raw = original;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Without ISIG, Ctrl-C arrives as an input byte instead of raising SIGINT.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Reads return at once with what is there.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Recorded before tcsetattr, so that a signal arriving right after the switch finds the original
  // modes to restore.
  savedModes.original = original;
  savedModes.raw = raw;
  savedModes.rawInput = true;
  savedModes.active = true;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    savedModes.rawInput = false;
    return false;
  }
  return true;
}

// A pair that does not fit the 256-byte arrays is dropped unsent, since its undo could not be
// kept. Each undo goes in front of the earlier ones: after "a" and then "b", offBytes holds "ba".
// Both are stored before the write, so a signal during it can still undo the mode.
void SwitchTerminalMode(std::string_view on, std::string_view off) {
  if (savedModes.onLength + on.size() > savedModes.onBytes.size() ||
      savedModes.offLength + off.size() > savedModes.offBytes.size()) {
    return;
  }
  std::memcpy(savedModes.onBytes.data() + savedModes.onLength, on.data(), on.size());
  savedModes.onLength += on.size();
  std::memmove(savedModes.offBytes.data() + off.size(), savedModes.offBytes.data(),
               savedModes.offLength);
  std::memcpy(savedModes.offBytes.data(), off.data(), off.size());
  savedModes.offLength += off.size();
  savedModes.active = true;
  WriteAll(STDOUT_FILENO, on);
}

// Stop bytes longer than 16 are refused and leave the earlier device in place.
void SetToneDevice(int fd, std::string_view stopBytes) {
  if (stopBytes.size() > savedModes.toneStopBytes.size()) return;
  std::memcpy(savedModes.toneStopBytes.data(), stopBytes.data(), stopBytes.size());
  savedModes.toneStopLength = stopBytes.size();
  savedModes.toneFd = fd;
}

void InstallSignalHandlers() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) Install(signalNumber, EndOnSignal);
  Install(SIGTSTP, StopOnSignal);
  Install(SIGCONT, NoteRedraw);
  Install(SIGWINCH, NoteRedraw);
  static bool registered = false;
  if (!registered) std::atexit(RestoreAtExit);
  registered = true;
}

void RestoreTerminal() {
  StopTone();
  if (savedModes.active.exchange(false)) UndoModes();
}

bool TakeRedrawRequest() {
  if (redrawRequested == 0) return false;
  // Cleared before the caller draws, so a signal during the drawing leaves a new request.
  redrawRequested = 0;
  return true;
}

}  // namespace vigilor::posix
