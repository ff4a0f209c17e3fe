/* The least that a display step of the wait can cost on Windows, as a yardstick for vigilor.exe
 * on the same console: opens the node-status file and, for STEPS steps, does the work of one
 * step and nothing more: the read of node 1's bitmap byte and of its status record, one look
 * whether a key is waiting, one console write of the new counter's cells and one sleep on a
 * waitable timer to the next 16-tick boundary counted from its start. With a third argument,
 * "look", each step also looks at the file's name as the program does, so that the look's own
 * cost shows: an open for attributes only, the file index and the length, a close. */
#include <windows.h>
#include <winternl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

/* Node 1 in a status file of 10 nodes: bitmap byte at offset 8, record at offset 10. */
enum { BitmapOffset = 8, RecordOffset = 10, RecordRead = 189 };
/* 16 ticks of the PC clock (65536 / 1193182 s each). */
static const double StepSeconds = 16.0 * 65536.0 / 1193182.0;
/* The counter field of the waiting window: row 13, columns 17 to 19, white on blue. */
enum { CounterRow = 12, CounterColumn = 16, CounterCells = 3, CounterAttribute = 0x1F };

static int ReadAt(HANDLE file, void* into, DWORD length, DWORD offset) {
  OVERLAPPED at = {0};
  at.Offset = offset;
  DWORD count = 0;
  return ReadFile(file, into, length, &count, &at) && count == length;
}

/* True when a key-down record waits; the records stay queued. */
static int KeyWaiting(HANDLE input) {
  INPUT_RECORD record;
  DWORD count = 0;
  return PeekConsoleInputW(input, &record, 1, &count) && count == 1 &&
         record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
}

/* The program's look at the name: whether it still names the open file, and its length. */
static int StillNamed(const char* path, ULONGLONG index) {
  const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  IO_STATUS_BLOCK status;
  FILE_INTERNAL_INFORMATION internal;
  FILE_STANDARD_INFO standard;
  const int named =
      NT_SUCCESS(NtQueryInformationFile(handle, &status, &internal, sizeof internal,
                                        FileInternalInformation)) &&
      (ULONGLONG)internal.IndexNumber.QuadPart == index &&
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
      standard.EndOfFile.QuadPart > 0;
  CloseHandle(handle);
  return named;
}

static double Seconds(const LARGE_INTEGER* frequency) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart / (double)frequency->QuadPart;
}

/* Sleeps until the deadline, relative to now, as the program does. */
static void SleepUntil(HANDLE timer, double deadline, const LARGE_INTEGER* frequency) {
  const double remaining = deadline - Seconds(frequency);
  if (remaining <= 0) return;
  LARGE_INTEGER due;
  due.QuadPart = -(LONGLONG)(remaining * 1e7 + 0.5);
  if (SetWaitableTimer(timer, &due, 0, NULL, NULL, FALSE)) WaitForSingleObject(timer, INFINITE);
}

int main(int argc, char** argv) {
  char* end = NULL;
  const long steps = argc == 3 || argc == 4 ? strtol(argv[2], &end, 10) : -1;
  const int look = argc == 4 && strcmp(argv[3], "look") == 0;
  if (steps < 0 || *end != '\0' || (argc == 4 && !look)) {
    fprintf(stderr, "Usage: display_floor_windows FILE STEPS [look]\n");
    return 2;
  }
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "%s: cannot open (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  BY_HANDLE_FILE_INFORMATION opened;
  if (!GetFileInformationByHandle(file, &opened)) return 1;
  const ULONGLONG index = (ULONGLONG)opened.nFileIndexHigh << 32 | opened.nFileIndexLow;
  HANDLE timer =
      CreateWaitableTimerExW(NULL, NULL, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer == NULL) timer = CreateWaitableTimerW(NULL, TRUE, NULL);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const double start = Seconds(&frequency);
  unsigned char bit = 0;
  unsigned char record[RecordRead];
  for (long step = 0; step < steps; ++step) {
    if (look && !StillNamed(argv[1], index)) {
      fprintf(stderr, "%s: no longer names the open file\n", argv[1]);
      return 1;
    }
    if (!ReadAt(file, &bit, 1, BitmapOffset) ||
        !ReadAt(file, record, sizeof record, RecordOffset)) {
      fprintf(stderr, "%s: cannot read (error %lu)\n", argv[1], GetLastError());
      return 1;
    }
    if (KeyWaiting(input)) break;
    /* The counter's digits, right-aligned in its cells. */
    CHAR_INFO cells[CounterCells];
    long value = (step + 2) % 1000;
    for (int cell = CounterCells - 1; cell >= 0; --cell) {
      cells[cell].Char.UnicodeChar =
          (WCHAR)(value > 0 || cell == CounterCells - 1 ? L'0' + value % 10 : L' ');
      cells[cell].Attributes = CounterAttribute;
      value /= 10;
    }
    SMALL_RECT area = {CounterColumn, CounterRow, CounterColumn + CounterCells - 1, CounterRow};
    const COORD size = {CounterCells, 1};
    const COORD origin = {0, 0};
    WriteConsoleOutputW(output, cells, size, origin, &area);
    SleepUntil(timer, start + (double)(step + 1) * StepSeconds, &frequency);
  }
  CloseHandle(file);
  return 0;
}
