#include "host/console_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/posix/posix_member.h"
#include "host/posix/system_calls.h"
#include "host/posix/terminal_modes.h"
#include "terminal/plain_screen_text.h"
#include "terminal/terminal_writer.h"

namespace vigilor {
namespace {

// xterm mouse reporting, SGR encoding.
constexpr std::string_view MouseReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view MouseReportsOff = "\x1b[?1006l\x1b[?1000l";

// At the end a sounding tone may run on this long before the speaker is silenced.
constexpr double LongestToneAtEnd = 2.0;

bool StdoutIsTerminal() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) != 0 && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

// The terminal's size; a terminal that reports none counts as the PC screen's.
void TerminalSize(int& rows, int& columns) {
  winsize size{};
  const bool known =
      posix::RetryAfterSignal([&] { return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size); }) == 0 &&
      size.ws_row > 0 && size.ws_col > 0;
  rows = known ? size.ws_row : ScreenRows;
  columns = known ? size.ws_col : ScreenColumns;
}

// A span or a moment on the monotonic clock as a timespec, rounded up so that a wait never
// ends before its deadline; split first, so that a long uptime keeps the nanoseconds.
timespec Deadline(double seconds) {
  const double whole = std::floor(seconds);
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(whole);
  deadline.tv_nsec = static_cast<long>(std::ceil((seconds - whole) * 1e9));
  if (deadline.tv_nsec >= 1000000000L) {
    ++deadline.tv_sec;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

timespec SleepTimeout(double seconds) {
  return Deadline(std::max(seconds, 0.0));
}

// In the background the program looks this often whether it was brought to the foreground
// (the shell's fg sends SIGCONT, which ends a sleep at once; this covers any other way).
constexpr double BackgroundLookSeconds = 0.5;

bool InputReadyNow() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return posix::RetryAfterSignal([&] { return poll(&input, 1, 0); }) > 0 &&
         (input.revents & POLLIN) != 0;
}

}  // namespace

struct ConsoleHost::State {
  bool terminal = false;
  bool keyboard = false;
  bool finished = false;
  bool speakerLooked = false;
  const ScreenBuffer* screen = nullptr;
  TerminalWriter writer;
  std::string output;  // the writer's bytes, in room kept from one step to the next
  std::unique_ptr<posix::Speaker> speaker;
};

ConsoleHost::ConsoleHost() : state_(std::make_unique<State>()) {
  posix::InstallSignalHandlers();
  state_->terminal = StdoutIsTerminal();
  state_->keyboard = posix::EnterRawInput();
  if (state_->terminal) {
    int rows = 0;
    int columns = 0;
    TerminalSize(rows, columns);
    state_->writer.Resize(rows, columns);
    // Undo pushed first runs last: colours go back to the terminal's own after the modes.
    posix::SwitchTerminalMode("", "\x1b[0m");
    posix::SwitchTerminalMode("\x1b[?7l", "\x1b[?7h");
    if (state_->keyboard) posix::SwitchTerminalMode(MouseReportsOn, MouseReportsOff);
  }
}

ConsoleHost::~ConsoleHost() {
  Finish();
}

void ConsoleHost::AttachScreen(const ScreenBuffer& screen) {
  state_->screen = &screen;
}

void ConsoleHost::Finish() {
  if (state_->finished) return;
  // This class's own ShowScreen, also when the destructor calls Finish.
  if (state_->terminal) ConsoleHost::ShowScreen();
  state_->finished = true;
  if (state_->speaker) state_->speaker->Finish(LongestToneAtEnd);
  state_->speaker.reset();
  // Restored before the plain screen is written: a write that fails or blocks on a closed or
  // full standard output must not leave the keyboard's terminal raw.
  posix::RestoreTerminal();
  if (!state_->terminal && state_->screen != nullptr) {
    posix::WriteAll(STDOUT_FILENO, PlainScreenText(*state_->screen));
  }
}

double ConsoleHost::MonotonicSeconds() {
  return posix::MonotonicNow();
}

LocalTime ConsoleHost::LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10000000)};
}

void ConsoleHost::SleepUntil(double untilSeconds) {
  while (true) {
    const bool foreground = ShowAndHold();
    const double remaining = untilSeconds - MonotonicSeconds();
    if (remaining <= 0) return;
    if (foreground) {
      // To the deadline itself, so that the wake-up needs no look at the clock or the screen:
      // nothing draws while the program sleeps.
      const bool atDeadline = posix::SleepToDeadline(Deadline(untilSeconds));
      posix::ForgetForeground();
      if (atDeadline) return;
      continue;  // interrupted by a signal (a resize, a resume): redraw and sleep the rest
    }
    const timespec timeout = SleepTimeout(std::min(remaining, BackgroundLookSeconds));
    nanosleep(&timeout, nullptr);
    posix::ForgetForeground();
  }
}

bool ConsoleHost::WaitForInput(double untilSeconds) {
  while (true) {
    const bool foreground = ShowAndHold();
    const bool keys = state_->keyboard && foreground;
    const double remaining = untilSeconds - MonotonicSeconds();
    if (remaining <= 0) return keys && InputReadyNow();
    if (!keys) {
      const timespec timeout =
          SleepTimeout(foreground ? remaining : std::min(remaining, BackgroundLookSeconds));
      nanosleep(&timeout, nullptr);
      posix::ForgetForeground();
      continue;
    }
    const timespec timeout = SleepTimeout(remaining);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = posix::WaitForDescriptor(input, timeout);
    posix::ForgetForeground();
    if (ready < 0) continue;   // EINTR: redraw if asked, then wait the rest
    if (ready == 0) continue;  // woke at the deadline; the loop checks the clock
    if ((input.revents & POLLIN) != 0) return true;
    // The terminal went away (hang-up): no more keys, and no busy loop on its error state.
    state_->keyboard = false;
  }
}

std::size_t ConsoleHost::InputBytesWaiting() {
  if (!state_->keyboard || !posix::HoldTerminalWhileForeground()) return 0;
  int count = 0;
  if (posix::RetryAfterSignal([&] { return ioctl(STDIN_FILENO, FIONREAD, &count); }) != 0) {
    state_->keyboard = false;
    return 0;
  }
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::string ConsoleHost::ReadAvailableInput() {
  std::string bytes;
  // A read from the background would stop the program (SIGTTIN); its keys are the shell's.
  if (!state_->keyboard || !posix::HoldTerminalWhileForeground()) return bytes;
  char buffer[4096];
  while (InputReadyNow()) {
    const ssize_t count =
        posix::RetryAfterSignal([&] { return read(STDIN_FILENO, buffer, sizeof buffer); });
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    // Ready yet nothing to read, or a read error: the terminal hung up (a hung-up terminal
    // stays ready for ever), so no key can come and it is not polled again.
    if (count == 0 || errno != EAGAIN) state_->keyboard = false;
    break;
  }
  return bytes;
}

bool ConsoleHost::HasKeyboard() const {
  return state_->keyboard;
}

void ConsoleHost::StartTone(int frequency, double seconds) {
  if (!state_->speakerLooked) {
    state_->speakerLooked = true;
    state_->speaker = posix::OpenSpeaker();
  }
  if (state_->speaker) {
    state_->speaker->Start(frequency, seconds);
  } else if (state_->terminal && !state_->finished && posix::HoldTerminalWhileForeground()) {
    posix::WriteAll(STDOUT_FILENO, "\a");
  }
}

void ConsoleHost::SetMouseReports(bool on) {
  if (!state_->terminal || !state_->keyboard || !posix::HoldTerminalWhileForeground()) return;
  posix::WriteAll(STDOUT_FILENO, on ? MouseReportsOn : MouseReportsOff);
}

void ConsoleHost::ShowScreen() {
  ShowAndHold();
}

bool ConsoleHost::ShowAndHold() {
  if (state_->finished) return false;
  // In the background nothing is drawn; taken back, the terminal gets the whole screen.
  if (!posix::HoldTerminalWhileForeground()) return false;
  if (!state_->terminal || state_->screen == nullptr) return true;
  if (posix::TakeRedrawRequest()) {
    int rows = 0;
    int columns = 0;
    TerminalSize(rows, columns);
    state_->writer.Resize(rows, columns);
  }
  state_->writer.RenderInto(*state_->screen, state_->output);
  if (!state_->output.empty()) posix::WriteAll(STDOUT_FILENO, state_->output);
  return true;
}

}  // namespace vigilor
