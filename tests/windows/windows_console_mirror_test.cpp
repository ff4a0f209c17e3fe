// The console mirror against a real console screen buffer of this process, read back cell by
// cell: a written row reaches the console, and a row that no write marked is not compared.
#include "host/windows/console_mirror.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace vigilor {
namespace {

// A screen buffer of 80 x 25 cells or more, its window at the top left, which the test alone
// writes. A process without a console of its own (ctest runs the tests so) borrows the console
// of a child made without a window, which has no window to draw either.
class ConsoleBuffer {
 public:
  ConsoleBuffer() {
    handle_ = NewScreenBuffer();
    if (handle_ == INVALID_HANDLE_VALUE && BorrowConsole()) handle_ = NewScreenBuffer();
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const SMALL_RECT window{0, 0, ScreenColumns - 1, ScreenRows - 1};
    SetConsoleWindowInfo(handle_, TRUE, &window);
  }
  ~ConsoleBuffer() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (lender_.hProcess != nullptr) {
      TerminateProcess(lender_.hProcess, 0);
      CloseHandle(lender_.hProcess);
      CloseHandle(lender_.hThread);
    }
  }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  HANDLE Handle() const { return handle_; }
  bool Usable() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return handle_ != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle_, &info) &&
           info.srWindow.Right - info.srWindow.Left + 1 >= ScreenColumns &&
           info.srWindow.Bottom - info.srWindow.Top + 1 >= ScreenRows;
  }

  // The characters of a row of the console, 1-based.
  std::string Row(int row) const {
    CHAR_INFO cells[ScreenColumns];
    SMALL_RECT area{0, static_cast<SHORT>(row - 1), ScreenColumns - 1, static_cast<SHORT>(row - 1)};
    if (!ReadConsoleOutputW(handle_, cells, COORD{ScreenColumns, 1}, COORD{0, 0}, &area)) return {};
    std::string text;
    for (const CHAR_INFO& cell : cells) text += static_cast<char>(cell.Char.UnicodeChar);
    return text;
  }

 private:
  static HANDLE NewScreenBuffer() {
    return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
  }

  bool BorrowConsole() {
    FreeConsole();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    wchar_t command[] = L"cmd.exe /k";
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &lender_)) {
      return false;
    }
    // The child's console exists once its start-up has made it.
    for (int tries = 0; tries < 250; ++tries) {
      if (AttachConsole(lender_.dwProcessId)) return true;
      Sleep(20);
    }
    return false;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION lender_{};
};

void Put(ScreenBuffer& screen, int row, const std::string& text) {
  for (std::size_t index = 0; index < text.size(); ++index) {
    screen.At(row, static_cast<int>(index) + 1).character = static_cast<std::uint8_t>(text[index]);
  }
}

std::string Padded(const std::string& text) {
  return text + std::string(ScreenColumns - text.size(), ' ');
}

class WindowsConsoleMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!console_.Usable()) GTEST_SKIP() << "no console screen buffer of 80 x 25 here";
  }

  ConsoleBuffer console_;
  windows::ConsoleMirror mirror_{console_.Handle()};
  ScreenBuffer screen_;
};

TEST_F(WindowsConsoleMirrorTest, EveryRowWrittenSinceTheLastLookReachesTheConsole) {
  Put(screen_, 1, "first");
  mirror_.Show(screen_);
  EXPECT_EQ(console_.Row(1), Padded("first"));
  EXPECT_EQ(console_.Row(25), Padded(""));

  // Rows far apart, written between two looks, the same row written twice, and cells changed
  // in the middle of a row.
  Put(screen_, 3, "three");
  Put(screen_, 25, "last");
  Put(screen_, 3, "THREE");
  Put(screen_, 1, "fiRSt");
  mirror_.Show(screen_);
  EXPECT_EQ(console_.Row(1), Padded("fiRSt"));
  EXPECT_EQ(console_.Row(3), Padded("THREE"));
  EXPECT_EQ(console_.Row(25), Padded("last"));

  // A whole-screen fill marks every row.
  screen_.Fill(Cell{'#', DefaultAttribute});
  mirror_.Show(screen_);
  for (int row = 1; row <= ScreenRows; ++row) {
    EXPECT_EQ(console_.Row(row), std::string(ScreenColumns, '#')) << "row " << row;
  }
}

TEST_F(WindowsConsoleMirrorTest, RowsNoWriteMarkedAreNotCompared) {
  Put(screen_, 2, "shown");
  mirror_.Show(screen_);
  // A cell changed without a mark: the mirror does not look at its row, so the console keeps
  // what it showed, while a marked row beside it is drawn.
  screen_.cells[ScreenBuffer::Index(2, 1)].character = 'S';
  Put(screen_, 7, "seven");
  mirror_.Show(screen_);
  EXPECT_EQ(console_.Row(2), Padded("shown"));
  EXPECT_EQ(console_.Row(7), Padded("seven"));

  // Marked again, the row is compared and drawn.
  screen_.MarkRowWritten(2);
  mirror_.Show(screen_);
  EXPECT_EQ(console_.Row(2), Padded("Shown"));
}

TEST_F(WindowsConsoleMirrorTest, ACopiedScreenShowsTheRowsItsContentCameWith) {
  // A saved screen put back carries the marks of its content: the rows that differ from what
  // the console shows are drawn again.
  Put(screen_, 4, "under");
  const ScreenBuffer saved = screen_;
  mirror_.Show(screen_);
  Put(screen_, 4, "over!");
  mirror_.Show(screen_);
  ASSERT_EQ(console_.Row(4), Padded("over!"));
  screen_ = saved;
  mirror_.Show(screen_);
  EXPECT_EQ(console_.Row(4), Padded("under"));
}

}  // namespace
}  // namespace vigilor
