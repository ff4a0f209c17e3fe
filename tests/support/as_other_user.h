// Runs a check as another user than the test's: nobody, when the tests run as root, in a child
// process; the check's result. Not root, the check runs as the test's own user.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vigilor::testing {

inline constexpr uid_t NobodyId = 65534;

inline bool AsOtherUser(const std::function<bool()>& check) {
  if (geteuid() != 0) return check();
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(NobodyId) != 0 || setuid(NobodyId) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vigilor::testing
