#include "host/console_host.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/windows/console_input.h"
#include "host/windows/console_mirror.h"
#include "host/windows/console_modes.h"
#include "host/windows/plain_text.h"
#include "host/windows/tone_player.h"
#include "terminal/plain_screen_text.h"

namespace vigilor {
namespace {

// At the end a sounding tone may run on this long.
constexpr double LongestToneAtEnd = 2.0;
constexpr DWORD InputBatch = 128;

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A high-resolution waitable timer where the system has one (Windows 10 1803 on), otherwise
// an ordinary one, whose waits still end on the millisecond.
HANDLE MakeTimer() {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  if (timer == nullptr) timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  return timer;
}

void WriteAllToHandle(HANDLE handle, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

}  // namespace

struct ConsoleHost::State {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  bool console = false;
  bool keyboard = false;
  bool finished = false;
  double counterFrequency = 1;
  HANDLE timer = nullptr;
  const ScreenBuffer* screen = nullptr;
  windows::ConsoleMirror mirror{output};
  windows::MouseButtonsSent buttons;
  std::unique_ptr<windows::TonePlayer> tones;

  // Sleeps for the given time, or until console input is waiting when watchInput is set;
  // true when input woke it.
  bool Sleep(double seconds, bool watchInput) {
    const double hundredNanoseconds = std::ceil(std::max(seconds, 0.0) * 1e7);
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(hundredNanoseconds);
    std::vector<HANDLE> handles;
    if (watchInput) handles.push_back(input);
    DWORD timeout = static_cast<DWORD>(std::min(std::ceil(seconds * 1000.0), 4.0e9));
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      handles.push_back(timer);
      timeout = INFINITE;
    }
    if (handles.empty()) {
      ::Sleep(timeout);
      return false;
    }
    const DWORD woke =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
    return watchInput && woke == WAIT_OBJECT_0;
  }

  // The look for input, one wait of no time on the input handle, which is signalled while
  // records wait; some consoles (Wine's in a terminal) take in what the terminal sent only for
  // a waiter, too. It reads nothing.
  bool InputSignalled() const { return WaitForSingleObject(input, 0) == WAIT_OBJECT_0; }

  // A record that tells of a change of the console's size moves the window, perhaps.
  void NoteSizeChange(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) mirror.WindowMayHaveChanged();
  }

  // True when a key or mouse record waits. Records that are no input (key-up, focus, menu,
  // buffer size) would keep the input handle signalled, so they are taken off the front; keys
  // stay queued for whoever reads them.
  bool InputWaiting() {
    if (!InputSignalled()) return false;
    INPUT_RECORD records[InputBatch];
    for (;;) {
      DWORD count = 0;
      if (!PeekConsoleInputW(input, records, InputBatch, &count) || count == 0) return false;
      DWORD leading = 0;
      while (leading < count && !windows::IsInputRecord(records[leading])) {
        NoteSizeChange(records[leading]);
        ++leading;
      }
      if (leading < count) return true;
      DWORD removed = 0;
      if (!ReadConsoleInputW(input, records, leading, &removed) || removed == 0) return false;
    }
  }
};

ConsoleHost::ConsoleHost() : state_(std::make_unique<State>()) {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  state_->counterFrequency = static_cast<double>(frequency.QuadPart);
  state_->timer = MakeTimer();
  state_->console = IsConsole(state_->output);
  if (state_->console) windows::SaveConsoleOutput(state_->output);
  state_->keyboard = windows::TakeConsoleInput(state_->input);
  windows::InstallControlHandler();
}

ConsoleHost::~ConsoleHost() {
  Finish();
  if (state_->timer != nullptr) CloseHandle(state_->timer);
}

void ConsoleHost::AttachScreen(const ScreenBuffer& screen) {
  state_->screen = &screen;
}

void ConsoleHost::Finish() {
  if (state_->finished) return;
  if (state_->console) ShowScreen();
  state_->finished = true;
  if (state_->tones) state_->tones->Finish(LongestToneAtEnd);
  state_->tones.reset();
  // Restored before the plain screen is written: a write that blocks on a full pipe must not
  // leave the console's modes changed.
  windows::RestoreConsole();
  if (!state_->console && state_->screen != nullptr) {
    WriteAllToHandle(
        state_->output,
        windows::InCodePage(windows::WithCarriageReturns(PlainScreenText(*state_->screen)),
                            windows::PlainTextCodePage()));
  }
}

double ConsoleHost::MonotonicSeconds() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / state_->counterFrequency;
}

LocalTime ConsoleHost::LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{
      now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

// Nothing draws while the program sleeps, so one draw before the sleep serves all of it; a
// wake-up a little before the deadline only sleeps the rest.
void ConsoleHost::SleepUntil(double untilSeconds) {
  ShowScreen();
  for (;;) {
    const double remaining = untilSeconds - MonotonicSeconds();
    if (remaining <= 0) return;
    state_->Sleep(remaining, false);
  }
}

bool ConsoleHost::WaitForInput(double untilSeconds) {
  ShowScreen();
  for (;;) {
    if (state_->keyboard && state_->InputWaiting()) return true;
    const double remaining = untilSeconds - MonotonicSeconds();
    if (remaining <= 0) return false;
    state_->Sleep(remaining, state_->keyboard);
  }
}

std::size_t ConsoleHost::InputBytesWaiting() {
  if (!state_->keyboard || !state_->InputWaiting()) return 0;
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(state_->input, &count) || count == 0) return 0;
  std::vector<INPUT_RECORD> records(count);
  if (!PeekConsoleInputW(state_->input, records.data(), count, &count)) return 0;
  // Counted on a copy of the button state: nothing is taken until the input is read.
  windows::MouseButtonsSent buttons = state_->buttons;
  std::size_t bytes = 0;
  for (DWORD index = 0; index < count; ++index) {
    bytes += windows::TerminalBytesFor(records[index], state_->mirror.WindowTop(),
                                       state_->mirror.WindowLeft(), buttons)
                 .size();
  }
  return bytes;
}

std::string ConsoleHost::ReadAvailableInput() {
  std::string bytes;
  if (!state_->keyboard || !state_->InputSignalled()) return bytes;
  INPUT_RECORD records[InputBatch];
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(state_->input, &count) || count == 0) break;
    DWORD read = 0;
    if (!ReadConsoleInputW(state_->input, records, std::min(count, InputBatch), &read) ||
        read == 0) {
      break;
    }
    for (DWORD index = 0; index < read; ++index) {
      state_->NoteSizeChange(records[index]);
      bytes += windows::TerminalBytesFor(records[index], state_->mirror.WindowTop(),
                                         state_->mirror.WindowLeft(), state_->buttons);
    }
  }
  return bytes;
}

bool ConsoleHost::HasKeyboard() const {
  return state_->keyboard;
}

void ConsoleHost::SetMouseReports(bool on) {
  if (!state_->keyboard) return;
  DWORD mode = 0;
  if (!GetConsoleMode(state_->input, &mode)) return;
  SetConsoleMode(state_->input, on ? mode | ENABLE_MOUSE_INPUT : mode & ~ENABLE_MOUSE_INPUT);
}

void ConsoleHost::StartTone(int frequency, double seconds) {
  if (state_->finished) return;
  if (!state_->tones) state_->tones = std::make_unique<windows::TonePlayer>();
  state_->tones->Start(frequency, seconds);
}

void ConsoleHost::ShowScreen() {
  ShowAndHold();
}

// A Windows console is never taken away from a program while it runs.
bool ConsoleHost::ShowAndHold() {
  if (state_->finished) return false;
  if (state_->console && state_->screen != nullptr) {
    // Without the console's input no record tells of a change of its size.
    if (!state_->keyboard) state_->mirror.WindowMayHaveChanged();
    state_->mirror.Show(*state_->screen);
  }
  return true;
}

}  // namespace vigilor
