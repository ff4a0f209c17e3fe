/*
 * Asks the server that shares a file which users have it open there. ServerHolders splits the path
 * into server, share and rest, asks for the directory behind the share, lists the files open at
 * that place, and looks up the machines of each user found. The questions go through
 * ServerQueries, which SystemServer answers with the Windows network calls, so the steps can run
 * against another implementation. A denied share or file query gives one holder that names the
 * server; other failures of those two give an empty list.
 */
#include "host/windows/server_holders.h"

#include <windows.h>
// After windows.h, which they need.
#include <lm.h>
#include <winnetwk.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/cp437.h"

namespace vigilor {

namespace {

// Compares without regard to case, byte by byte. The sizes are compared first because std::equal
// would otherwise read past a shorter second name.
bool SameName(std::string_view one, std::string_view other) {
  return one.size() == other.size() &&
         std::equal(one.begin(), one.end(), other.begin(), [](char a, char b) {
           // tolower is undefined for negative values, which glyphs above 0x7F would be in a
           // signed char.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

struct UncParts {
  std::string server;  // "\\SERVER"
  std::string share;
  std::string rest;  // below the share, without a leading backslash
};

// "\\SERVER\share\dir\file" (or "\\?\UNC\SERVER\share\...") in its parts; none for another
// name.
std::optional<UncParts> SplitUnc(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  // The prefix is 8 characters long: "\\?\UNC\SRV\DATA" becomes "\\SRV\DATA".
  if (name.starts_with("\\\\?\\UNC\\")) name = "\\\\" + name.substr(8);
  // "\\?\C:\A.TXT" and "\\.\COM1" also begin with two backslashes but name no server.
  if (!name.starts_with("\\\\") || name.starts_with("\\\\?\\") || name.starts_with("\\\\.\\")) {
    return std::nullopt;
  }
  // The search starts past the two leading backslashes. In "\\SRV\DATA\DIR\A.TXT" serverEnd is 5
  // and shareEnd is 10, which gives "\\SRV", "DATA" and "DIR\A.TXT".
  const std::size_t serverEnd = name.find('\\', 2);
  if (serverEnd == std::string::npos || serverEnd == 2) return std::nullopt;
  const std::size_t shareEnd = name.find('\\', serverEnd + 1);
  UncParts parts;
  parts.server = name.substr(0, serverEnd);
  parts.share = name.substr(
      serverEnd + 1, shareEnd == std::string::npos ? std::string::npos : shareEnd - serverEnd - 1);
  // "\\SRV\" ends up here: a server without a share holds no file to ask about.
  if (parts.share.empty()) return std::nullopt;
  if (shareEnd != std::string::npos) parts.rest = name.substr(shareEnd + 1);
  return parts;
}

// A share of a whole drive has a path that already ends in a backslash: "D:\" and "A.TXT" give
// "D:\A.TXT", while "D:\DATA" gets one added.
std::string Joined(std::string directory, const std::string& rest) {
  if (rest.empty()) return directory;
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  return directory + rest;
}

FileHolder Refused(const std::string& server) {
  FileHolder holder;
  holder.kind = HoldKind::ServerRefused;
  holder.machine = server;
  return holder;
}

std::u16string Wide(const std::string& text) {
  return Utf16FromCp437(text);
}

std::string Narrow(const wchar_t* text) {
  return text == nullptr ? std::string() : Cp437FromUtf16(reinterpret_cast<const char16_t*>(text));
}

// The network calls take pointers to non-const text. The pointer holds only while the string lives
// and is not resized.
LPWSTR Pointer(std::u16string& text) {
  return reinterpret_cast<LPWSTR>(text.data());
}

// A buffer the network calls return, freed on every way out.
class NetBuffer {
 public:
  NetBuffer() = default;
  ~NetBuffer() {
    if (bytes_ != nullptr) NetApiBufferFree(bytes_);
  }
  NetBuffer(const NetBuffer&) = delete;
  NetBuffer& operator=(const NetBuffer&) = delete;
  // For one call per NetBuffer: a second would overwrite the pointer, and the first buffer would
  // never be freed.
  LPBYTE* Out() { return &bytes_; }
  // The cast is unchecked, so Record must be the structure of the information level that the call
  // asked for.
  template <typename Record>
  const Record* As() const {
    return reinterpret_cast<const Record*>(bytes_);
  }

 private:
  LPBYTE bytes_ = nullptr;
};

class SystemServer : public ServerQueries {
 public:
  std::string UniversalName(const std::string& path) override {
    std::u16string wide = Wide(path);
    // Holds the structure and also the text its pointer leads to, so it must live until Narrow has
    // copied the name.
    std::vector<char> buffer(2048);
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD result = WNetGetUniversalNameW(reinterpret_cast<LPCWSTR>(wide.c_str()),
                                         UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    if (result == ERROR_MORE_DATA) {
      buffer.resize(size);
      result = WNetGetUniversalNameW(reinterpret_cast<LPCWSTR>(wide.c_str()),
                                     UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    }
    // A path on a local drive has no universal name and fails here; the empty string then splits
    // into no parts.
    if (result != NO_ERROR) return {};
    return Narrow(reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer.data())->lpUniversalName);
  }

  unsigned long SharePath(const std::string& server, const std::string& share,
                          std::string& path) override {
    std::u16string wideServer = Wide(server);
    std::u16string wideShare = Wide(share);
    NetBuffer buffer;
    // Level 2 is the one with the server's local path, and servers give it only to privileged
    // users, so a refusal is an ordinary answer here.
    const NET_API_STATUS status =
        NetShareGetInfo(Pointer(wideServer), Pointer(wideShare), 2, buffer.Out());
    if (status == NERR_Success) path = Narrow(buffer.As<SHARE_INFO_2>()->shi2_path);
    return status;
  }

  unsigned long OpenFiles(const std::string& server, const std::string& path,
                          std::vector<ServerOpenFile>& files) override {
    std::u16string wideServer = Wide(server);
    std::u16string widePath = Wide(path);
    // Starts at 0 and is carried from call to call, so that each one continues where the last
    // stopped.
    DWORD_PTR resume = 0;
    for (;;) {
      // A fresh buffer each round, so the previous round's is freed before the next call.
      NetBuffer buffer;
      DWORD read = 0;
      DWORD total = 0;
      // The path serves as a prefix here, so other files may be listed too: asking for "D:\A.TXT"
      // also matches "D:\A.TXT.BAK". ServerHolders sorts those out.
      const NET_API_STATUS status =
          NetFileEnum(Pointer(wideServer), Pointer(widePath), nullptr, 3, buffer.Out(),
                      MAX_PREFERRED_LENGTH, &read, &total, &resume);
      // ERROR_MORE_DATA still brings entries: they are taken below, and the loop asks for the
      // rest.
      if (status != NERR_Success && status != ERROR_MORE_DATA) return status;
      for (DWORD i = 0; i < read; ++i) {
        const FILE_INFO_3& file = buffer.As<FILE_INFO_3>()[i];
        files.push_back({Narrow(file.fi3_pathname), Narrow(file.fi3_username), file.fi3_num_locks});
      }
      if (status == NERR_Success) return status;
    }
  }

  std::vector<std::string> MachinesOf(const std::string& server, const std::string& user) override {
    std::u16string wideServer = Wide(server);
    std::u16string wideUser = Wide(user);
    NetBuffer buffer;
    DWORD read = 0;
    DWORD total = 0;
    std::vector<std::string> machines;
    const NET_API_STATUS status =
        NetSessionEnum(Pointer(wideServer), nullptr, Pointer(wideUser), 10, buffer.Out(),
                       MAX_PREFERRED_LENGTH, &read, &total, nullptr);
    // Without a session list the holder is still reported, only with no machine.
    if (status != NERR_Success) return machines;
    for (DWORD i = 0; i < read; ++i) {
      machines.push_back(Narrow(buffer.As<SESSION_INFO_10>()[i].sesi10_cname));
    }
    return machines;
  }
};

}  // namespace

FileHolders ServerHolders(const std::string& path, ServerQueries& server) {
  std::optional<UncParts> parts = SplitUnc(path);
  // Asked only when the path is not a UNC name itself, as with a drive letter mapped to a share.
  if (!parts) parts = SplitUnc(server.UniversalName(path));
  if (!parts) return {};
  std::string sharePath;
  const unsigned long shared = server.SharePath(parts->server, parts->share, sharePath);
  if (shared == ERROR_ACCESS_DENIED) return {Refused(parts->server)};
  if (shared != 0) return {};
  // The server lists open files by its own local paths: with the share at "D:\PUB", the rest
  // "DIR\A.TXT" becomes "D:\PUB\DIR\A.TXT".
  const std::string onServer = Joined(sharePath, parts->rest);
  std::vector<ServerOpenFile> files;
  const unsigned long listed = server.OpenFiles(parts->server, onServer, files);
  if (listed == ERROR_ACCESS_DENIED) return {Refused(parts->server)};
  if (listed != 0) return {};
  FileHolders holders;
  for (const ServerOpenFile& file : files) {
    // Keeps the file itself out of all that share its prefix. Each open is its own holder, so a
    // user who has it open twice appears twice.
    if (!SameName(file.path, onServer)) continue;
    FileHolder holder;
    holder.kind = HoldKind::OpenOnServer;
    holder.command = file.user;
    holder.count = file.locks;
    // The open file entry names a user but no machine, so all machines where that user has a
    // session are candidates: "PC1" and "PC2" give "\\PC1 or \\PC2".
    for (std::string machine : server.MachinesOf(parts->server, file.user)) {
      if (!machine.starts_with("\\\\")) machine = "\\\\" + machine;
      holder.machine += (holder.machine.empty() ? "" : " or ") + machine;
    }
    holders.push_back(std::move(holder));
  }
  return holders;
}

FileHolders ServerHolders(const std::string& path) {
  SystemServer server;
  return ServerHolders(path, server);
}

}  // namespace vigilor
