// A second program for the sharing tests: opens FILE with the given share mode, writes
// FILE.held once it holds it, keeps it open for SECONDS or until FILE.held is removed, then
// closes it and ends.
//   share_holder FILE deny-all|deny-write|deny-none|node|lock SECONDS
// deny-all opens for reading and writing; node too, denying nothing, as a running node holds
// its status file; the others open for reading only. lock denies nothing and holds a
// byte-range lock on the file's first 4 GiB, as a node locks the bytes it updates, which
// refuses every other reader of them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool ShareFor(const char* mode, DWORD& share) {
  if (std::strcmp(mode, "deny-all") == 0) {
    share = 0;
  } else if (std::strcmp(mode, "deny-write") == 0) {
    share = FILE_SHARE_READ;
  } else if (std::strcmp(mode, "deny-none") == 0 || std::strcmp(mode, "node") == 0 ||
             std::strcmp(mode, "lock") == 0) {
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  DWORD share = 0;
  if (argc != 4 || !ShareFor(argv[2], share)) {
    std::fputs("usage: share_holder FILE deny-all|deny-write|deny-none|node|lock SECONDS\n",
               stderr);
    return 2;
  }
  const bool writes = share == 0 || std::strcmp(argv[2], "node") == 0;
  const DWORD access = writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE file =
      CreateFileA(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "share_holder: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  if (std::strcmp(argv[2], "lock") == 0 && !LockFile(file, 0, 0, MAXDWORD, 0)) {
    std::fprintf(stderr, "share_holder: cannot lock %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  const std::string held = std::string(argv[1]) + ".held";
  std::ofstream(held) << "held\n";
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(std::atof(argv[3]) * 1000);
  while (GetTickCount64() < until && GetFileAttributesA(held.c_str()) != INVALID_FILE_ATTRIBUTES) {
    Sleep(50);
  }
  if (std::strcmp(argv[2], "lock") == 0) UnlockFile(file, 0, 0, MAXDWORD, 0);
  CloseHandle(file);
  return 0;
}
