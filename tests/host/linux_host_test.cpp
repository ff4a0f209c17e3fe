// The Linux host on a pseudo-terminal of the test's own: the console probe reads its keys from
// the terminal, which then goes away under it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace vigilor {
namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// A terminal that is not the program's controlling terminal hangs up without a SIGHUP: the
// program must then stop reading keys instead of spinning on the dead terminal.
TEST(LinuxHostRealTimeTest, ATerminalThatHangsUpIsNotPolledInABusyLoop) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string probe = std::string(VIGILOR_TOOLS_DIR) + "/console_probe";
  char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>("key"), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, probe.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The probe has taken the terminal once it is in raw mode.
  bool raw = false;
  for (int attempt = 0; attempt < 200 && !raw; ++attempt) {
    termios modes{};
    raw = tcgetattr(master, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
    if (!raw) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(raw);
  close(master);
  std::this_thread::sleep_for(std::chrono::seconds(1));

  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  EXPECT_LT(Seconds(usage.ru_utime) + Seconds(usage.ru_stime), 0.3);
}

}  // namespace
}  // namespace vigilor
