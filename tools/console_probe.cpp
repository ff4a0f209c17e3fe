// Draws a known pattern through the console on the real terminal, for the end-to-end tests of
// the terminal layer: colours, CP437 box glyphs, bytes 1-31, a cell in row 25 column 80.
//   console_probe key          waits for a key, shows it (and the mouse state), then ends
//   console_probe sleep FILE   writes its process id to FILE and sleeps until a signal
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "host/console_host.h"

namespace {

using vigilor::Console;

void WriteAt(Console& console, int row, int column, std::string_view text) {
  console.MoveCursor(row, column);
  console.WriteText(text);
}

void DrawPattern(Console& console) {
  console.SetColours(7, 0);
  console.ClearScreen();
  console.SetColours(15, 1);
  WriteAt(console, 1, 1, "PROBE READY");
  console.SetColours(14, 0);
  WriteAt(console, 3, 5, "\xda\xc4\xc4\xbf");
  WriteAt(console, 4, 5, "\xb3  \xb3");
  WriteAt(console, 5, 5, "\xc0\xc4\xc4\xd9");
  WriteAt(console, 3, 20, "\xc9\xcd\xbb");
  WriteAt(console, 4, 20, "\xc8\xcd\xbc");
  console.SetColours(7, 0);
  std::string controls;
  for (char byte = 1; byte < 32; ++byte) controls += byte;
  WriteAt(console, 7, 1, controls + "\x7f" + std::string(1, '\0') + "E");
  // Each foreground colour on black (black itself on grey), then each background under white.
  for (int colour = 0; colour < 16; ++colour) {
    console.SetColours(colour, colour == 0 ? 7 : 0);
    WriteAt(console, 9, 1 + colour, std::string(1, "0123456789ABCDEF"[colour]));
  }
  for (int colour = 0; colour < 8; ++colour) {
    console.SetColours(15, colour);
    WriteAt(console, 10, 1 + colour, "B");
  }
  console.SetColours(12 + 16, 0);
  WriteAt(console, 11, 1, "BLINK");
  console.SetColours(12, 0);
  WriteAt(console, 25, 80, "Z");
  console.SetColours(7, 0);
  console.MoveCursor(20, 1);
}

std::string Hex(std::string_view text) {
  std::string hex;
  for (const char byte : text) {
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02X", static_cast<unsigned char>(byte));
    hex += digits;
  }
  return hex;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "key" && !(mode == "sleep" && argc > 2)) {
    std::fprintf(stderr, "usage: console_probe key | console_probe sleep PIDFILE\n");
    return 2;
  }
  vigilor::ScreenBuffer screen;
  vigilor::ConsoleHost host;
  host.AttachScreen(screen);
  vigilor::Console console(screen);
  vigilor::Keyboard keyboard(host);
  DrawPattern(console);
  host.ShowScreen();
  if (mode == "sleep") {
    std::ofstream(argv[2]) << getpid() << "\n";
    while (true) host.WaitForInput(host.MonotonicSeconds() + 60);
  }
  if (!host.HasKeyboard()) {
    host.Finish();
    std::fprintf(stderr, "console_probe: key mode needs a terminal on standard input\n");
    return 2;
  }
  std::string key;
  while (key.empty()) {
    host.WaitForInput(host.MonotonicSeconds() + 0.5);
    key = keyboard.PollKey();
  }
  const vigilor::MouseState mouse = keyboard.Mouse();
  WriteAt(console, 18, 1, "KEY" + Hex(key));
  WriteAt(console, 19, 1,
          "MOUSE " + std::to_string(mouse.row) + " " + std::to_string(mouse.column) + " " +
              (mouse.left ? "1" : "0") + " " + (mouse.right ? "1" : "0"));
  console.MoveCursor(20, 1);
  host.Finish();
  return 0;
}
