// A second program for the sharing tests: opens FILE with the given share mode, writes
// FILE.held once it holds it, keeps it open for SECONDS, then closes it and ends.
//   share_holder FILE deny-all|deny-write SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4 ||
      (std::strcmp(argv[2], "deny-all") != 0 && std::strcmp(argv[2], "deny-write") != 0)) {
    std::fputs("usage: share_holder FILE deny-all|deny-write SECONDS\n", stderr);
    return 2;
  }
  const bool denyAll = std::strcmp(argv[2], "deny-all") == 0;
  HANDLE file = CreateFileA(argv[1], denyAll ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                            denyAll ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "share_holder: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  std::ofstream(std::string(argv[1]) + ".held") << "held\n";
  Sleep(static_cast<DWORD>(std::atof(argv[3]) * 1000));
  CloseHandle(file);
  return 0;
}
