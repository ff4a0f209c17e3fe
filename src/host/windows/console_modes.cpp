#include "host/windows/console_modes.h"

#include <atomic>
#include <mutex>

namespace vigilor::windows {
namespace {

struct SavedConsole {
  std::mutex mutex;
  HANDLE input = nullptr;
  DWORD inputMode = 0;
  HANDLE output = nullptr;
  DWORD outputMode = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
  bool restored = false;
};

// Built at first use, which C++ makes safe even when two threads come at once.
SavedConsole& Saved() {
  static SavedConsole saved;
  return saved;
}

// 130 and 129, matching the 128 + signal that the POSIX host gives for SIGINT and SIGHUP.
constexpr int BreakExitCode = 128 + 2;
constexpr int HangUpExitCode = 128 + 1;

void PutBackControlC() {
  HANDLE input = nullptr;
  {
    // Held just for the copy, so the console write below runs without the lock.
    std::lock_guard lock(Saved().mutex);
    input = Saved().input;
  }
  if (input == nullptr) return;
  INPUT_RECORD records[2]{};
  for (int index = 0; index < 2; ++index) {
    KEY_EVENT_RECORD& key = records[index].Event.KeyEvent;
    records[index].EventType = KEY_EVENT;
    // The press comes first, then the release, as from a real key.
    key.bKeyDown = index == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = 'C';
    key.uChar.UnicodeChar = 3;
    key.dwControlKeyState = LEFT_CTRL_PRESSED;
  }
  DWORD written = 0;
  WriteConsoleInputW(input, records, 2, &written);
}

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      RestoreConsole();
      ExitProcess(BreakExitCode);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RestoreConsole();
      ExitProcess(HangUpExitCode);
    case CTRL_C_EVENT:
      // Ctrl-C is a key while processed input is off; a console that signals it all the same
      // (Wine's in a terminal) gets it back as that key.
      PutBackControlC();
      // TRUE marks the event as handled; otherwise the default handler would end the process.
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace

bool TakeConsoleInput(HANDLE input) {
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return false;
  }
  SavedConsole& saved = Saved();
  {
    std::lock_guard lock(saved.mutex);
    saved.input = input;
    saved.inputMode = mode;
  }
  // Window input: a change of the console's size comes as an input record, so the window's
  // place is asked again only then.
  SetConsoleMode(input, ENABLE_EXTENDED_FLAGS | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
  return true;
}

void SaveConsoleOutput(HANDLE output) {
  SavedConsole& saved = Saved();
  std::lock_guard lock(saved.mutex);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(output, &saved.outputMode) || !GetConsoleScreenBufferInfo(output, &info)) {
    return;
  }
  // Set after both queries succeed, so a restore leaves alone an output that is no console.
  saved.output = output;
  saved.attributes = info.wAttributes;
  GetConsoleCursorInfo(output, &saved.cursor);
}

void InstallControlHandler() {
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void RestoreConsole() {
  SavedConsole& saved = Saved();
  std::lock_guard lock(saved.mutex);
  if (saved.restored) return;
  saved.restored = true;
  if (saved.input != nullptr) SetConsoleMode(saved.input, saved.inputMode);
  if (saved.output != nullptr) {
    SetConsoleMode(saved.output, saved.outputMode);
    SetConsoleTextAttribute(saved.output, saved.attributes);
    SetConsoleCursorInfo(saved.output, &saved.cursor);
  }
}

}  // namespace vigilor::windows
