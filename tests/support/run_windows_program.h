// Runs a built Windows program of this build as the tests' child process: standard input the
// NUL device, standard output and error pipes read to the end, an environment of its own.
// Programs are found beside the test program's folder (src/, tools/, tests/).
#pragma once

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "terminal/cp437.h"

namespace vigilor::testing {

struct WindowsRun {
  std::string program;  // a path
  std::string tail;     // the command tail, as it stands
  std::vector<std::string> environment;
  std::string workingDirectory;
  double timeoutSeconds = 90;
  // An inheritable handle the program writes its standard output to instead of the pipe that
  // is read back (a file opened only for reading, a pipe without a reader).
  HANDLE standardOutput = nullptr;
};

struct WindowsResult {
  DWORD exitCode = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

// A path of this build: the test program sits in <build>/tests, so <build>/<relative>.
inline std::string BuildPath(const std::string& relative) {
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::u16string path(reinterpret_cast<const char16_t*>(own), length);
  // Drops the file name, then the folder name but not the backslash before it: C:\b\tests\t.exe,
  // C:\b\tests, C:\b\.
  path.erase(path.find_last_of(u'\\'));
  path.erase(path.find_last_of(u'\\') + 1);
  return Cp437FromUtf16(path) + relative;
}

class RunningWindowsProgram {
 public:
  explicit RunningWindowsProgram(const WindowsRun& run) : timeout_(run.timeoutSeconds) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
      throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = run.standardOutput != nullptr ? run.standardOutput : outWrite;
    startup.hStdError = errWrite;

    // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) of "text" + string at -O2.
    std::u16string line = u"\"";
    line += Utf16FromCp437(run.program);
    line += u'"';
    line += Utf16FromCp437(run.tail);
    std::u16string block;
    for (const std::string& entry : run.environment) block += Utf16FromCp437(entry) + u'\0';
    block += u'\0';
    const std::u16string directory = Utf16FromCp437(run.workingDirectory);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, reinterpret_cast<LPWSTR>(line.data()), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                       directory.empty() ? nullptr : reinterpret_cast<LPCWSTR>(directory.c_str()),
                       &startup, &process);
    const DWORD startError = started ? 0 : GetLastError();
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(nul);
    if (!started) {
      CloseHandle(outRead);
      CloseHandle(errRead);
      throw std::runtime_error("cannot start " + run.program + " (error " +
                               std::to_string(startError) + ")");
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    outReader_ = std::thread([this, outRead] { ReadAll(outRead, result_.out); });
    errReader_ = std::thread([this, errRead] { ReadAll(errRead, result_.err); });
  }
  ~RunningWindowsProgram() { Wait(); }
  RunningWindowsProgram(const RunningWindowsProgram&) = delete;
  RunningWindowsProgram& operator=(const RunningWindowsProgram&) = delete;

  const WindowsResult& Wait() {
    if (process_ == nullptr) return result_;
    // The time counts from this call, not from the start: 90 seconds become 90000 ms.
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeout_ * 1000)) == WAIT_TIMEOUT) {
      result_.timedOut = true;
      TerminateProcess(process_, 255);
      // Termination is asynchronous; the exit code is final only once the process has ended.
      WaitForSingleObject(process_, INFINITE);
    }
    GetExitCodeProcess(process_, &result_.exitCode);
    CloseHandle(process_);
    // Marks the result as collected, so a later call, the destructor's included, returns at once.
    process_ = nullptr;
    outReader_.join();
    errReader_.join();
    return result_;
  }

 private:
  static void ReadAll(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      into.append(buffer, count);
    }
    CloseHandle(pipe);
  }

  double timeout_;
  HANDLE process_ = nullptr;
  WindowsResult result_;
  std::thread outReader_;
  std::thread errReader_;
};

inline WindowsResult RunWindowsProgram(const WindowsRun& run) {
  RunningWindowsProgram running(run);
  // The result is copied out before running is destroyed.
  return running.Wait();
}

}  // namespace vigilor::testing
