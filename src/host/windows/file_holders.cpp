/*
 * Finds who has a file open. A Restart Manager session is started, the path is registered with it,
 * and the processes it lists become holders with a pid and a printable name. A failure at any of
 * these steps gives an empty list, not an error, and an empty list sends WindowsFileHolders on to
 * ask the file's server.
 */
#include "host/windows/file_holders.h"

#include <windows.h>
// After windows.h, which it needs.
#include <restartmanager.h>

#include <vector>

#include "host/windows/server_holders.h"
#include "terminal/cp437.h"

namespace vigilor {

namespace {

// A Restart Manager session, ended on every way out.
class Session {
 public:
  Session() {
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    started_ = RmStartSession(&handle_, 0, key) == ERROR_SUCCESS;
  }
  ~Session() {
    if (started_) RmEndSession(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool Started() const { return started_; }
  DWORD Handle() const { return handle_; }

 private:
  DWORD handle_ = 0;
  bool started_ = false;
};

// The application's name as text for the line on standard error: no control characters.
std::string NameOf(const RM_PROCESS_INFO& process) {
  std::string name = Cp437FromUtf16(reinterpret_cast<const char16_t*>(process.strAppName));
  for (char& byte : name) {
    // Glyphs from 0x80 up would be negative in a signed char and count as control characters
    // without the cast.
    if (static_cast<unsigned char>(byte) < ' ') byte = '?';
  }
  return name;
}

}  // namespace

FileHolders RestartManagerHolders(const std::string& path) {
  const Session session;
  if (!session.Started()) return {};
  const std::u16string wide = Utf16FromCp437(path);
  LPCWSTR files[] = {reinterpret_cast<LPCWSTR>(wide.c_str())};
  if (RmRegisterResources(session.Handle(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) {
    return {};
  }
  std::vector<RM_PROCESS_INFO> processes;
  UINT needed = 0;
  UINT count = 0;
  DWORD reasons = 0;
  // With no room offered, this call only counts: ERROR_MORE_DATA and the number in needed, or
  // success when nobody holds the file, which skips the loop.
  DWORD result = RmGetList(session.Handle(), &needed, &count, nullptr, &reasons);
  // The list may grow between the two calls.
  for (int tries = 0; result == ERROR_MORE_DATA && tries < 4; ++tries) {
    processes.resize(needed);
    // The count goes in as the room in the array and comes back as the entries filled.
    count = needed;
    result = RmGetList(session.Handle(), &needed, &count, processes.data(), &reasons);
  }
  FileHolders holders;
  // A list that still outgrows the array after four tries ends here too, with no holders.
  if (result != ERROR_SUCCESS) return holders;
  for (UINT i = 0; i < count && i < processes.size(); ++i) {
    FileHolder holder;
    holder.kind = HoldKind::OpenBySystem;
    holder.pid = static_cast<long>(processes[i].Process.dwProcessId);
    holder.command = NameOf(processes[i]);
    holders.push_back(std::move(holder));
  }
  return holders;
}

FileHolders WindowsFileHolders(const std::string& path) {
  FileHolders holders = RestartManagerHolders(path);
  if (holders.empty()) holders = ServerHolders(path);
  return holders;
}

FileHolders HostFileHolders(const std::string& path) {
  return WindowsFileHolders(path);
}

}  // namespace vigilor
