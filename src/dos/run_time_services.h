// All run-time services of one program run, over one host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keyboard.h"
#include "dos/sound.h"
#include "host/host.h"
#include "terminal/screen_buffer.h"

namespace vigilor {

enum class MemoryKind { TextStorage, FarHeap, Stack };

struct RunTimeServices {
  RunTimeServices(Host& host, Environment environmentBlock, std::vector<std::string> arguments)
      : host(host),
        environment(std::move(environmentBlock)),
        arguments(std::move(arguments)),
        console(screen),
        keyboard(host),
        clock(host),
        sound(host, clock),
        files(environment) {}

  std::string CommandTail() const { return vigilor::CommandTail(arguments); }
  std::string PollKey() { return keyboard.PollKey(); }
  // Closes every channel and ends the program with the exit code (unwinds as ProgramExit).
  [[noreturn]] void ExitProgram(int exitCode);
  std::int32_t FreeMemory(MemoryKind kind) const;

  Host& host;
  Environment environment;
  std::vector<std::string> arguments;
  ScreenBuffer screen;
  Console console;
  Keyboard keyboard;
  Clock clock;
  Sound sound;
  FileChannels files;
};

}  // namespace vigilor
