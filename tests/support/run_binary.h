// Runs a program (by default the built vigilor) as a child process: given arguments, a given
// environment, a working directory, standard input from /dev/null, standard output and error
// captured through pipes, and a timeout after which the child is killed. A run can also be
// started in the background and waited for later.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vigilor::testing {

// The lines of a run's plain output (or any text), without their line ends.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct RunOptions {
  std::string program = VIGILOR_BINARY;
  std::vector<std::string> arguments{};
  // NAME=value strings; the test's own environment is added first only when asked.
  std::vector<std::string> environment{};
  bool inheritEnvironment = false;
  std::string workingDirectory{};  // empty: the test's own; inside rootDirectory when that is set
  double timeoutSeconds = 30;
  // Not empty: the program runs in a mount namespace of its own whose root is this directory
  // (a tree of the test's), with the host's system directories and the build tree bound into
  // it, so that what it writes at "/" lands in the test's tree. Needs root (CAP_SYS_ADMIN and
  // CAP_SYS_CHROOT); RootOfItsOwnWhyNot says why not.
  std::string rootDirectory{};
};

// The host's directories that a program run under a root of its own needs: its libraries, the
// loader's cache, /dev and /proc, and the build tree (the program, the tests' preloads).
inline std::vector<std::string> HostDirectoriesForOwnRoot() {
  const std::string build =
      std::filesystem::path(VIGILOR_BINARY).parent_path().parent_path().string();
  return {"/usr", "/lib", "/lib64", "/bin", "/etc", "/dev", "/proc", build};
}

// Makes the mount points of a root of its own under root: a directory for each host directory
// bound there, a link where the host has a link (/lib -> usr/lib).
inline void PrepareOwnRoot(const std::string& root) {
  for (const std::string& directory : HostDirectoriesForOwnRoot()) {
    const std::filesystem::path inside = root + directory;
    std::error_code ignored;
    if (std::filesystem::is_symlink(directory)) {
      if (!std::filesystem::exists(std::filesystem::symlink_status(inside))) {
        std::filesystem::create_symlink(std::filesystem::read_symlink(directory), inside);
      }
    } else if (std::filesystem::is_directory(directory)) {
      std::filesystem::create_directories(inside, ignored);
    }
  }
}

// Why a root of its own cannot be had here, or empty when it can.
inline std::string RootOfItsOwnWhyNot() {
  if (geteuid() != 0) return "a root of its own needs root (a mount namespace and chroot)";
  return {};
}

struct RunResult {
  int exitCode = -1;  // -1 when the child ended by a signal
  int signal = 0;     // the signal that ended it, else 0
  bool timedOut = false;
  std::string out{};
  std::string err{};
};

class RunningBinary {
 public:
  explicit RunningBinary(const RunOptions& options)
      : deadline_(std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(options.timeoutSeconds))) {
    // Everything the child needs is built before fork: after it only exec-safe calls run.
    std::vector<std::string> argumentStrings{options.program};
    argumentStrings.insert(argumentStrings.end(), options.arguments.begin(),
                           options.arguments.end());
    std::vector<std::string> environmentStrings;
    if (options.inheritEnvironment) {
      for (char** entry = environ; *entry != nullptr; ++entry) environmentStrings.push_back(*entry);
    }
    environmentStrings.insert(environmentStrings.end(), options.environment.begin(),
                              options.environment.end());
    std::vector<char*> argv = Pointers(argumentStrings);
    std::vector<char*> envp = Pointers(environmentStrings);

    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    const char* directory =
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    // The binds of a root of its own, as paths made before fork.
    std::vector<std::pair<std::string, std::string>> binds;
    if (!options.rootDirectory.empty()) {
      PrepareOwnRoot(options.rootDirectory);
      for (const std::string& host : HostDirectoriesForOwnRoot()) {
        if (!std::filesystem::is_symlink(host) && std::filesystem::is_directory(host)) {
          binds.emplace_back(host, options.rootDirectory + host);
        }
      }
    }
    const char* root = options.rootDirectory.empty() ? nullptr : options.rootDirectory.c_str();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int devNull = open("/dev/null", O_RDONLY);
      if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(outPipe[1], 1) < 0 ||
          dup2(errPipe[1], 2) < 0) {
        _exit(126);
      }
      if (root != nullptr && !EnterOwnRoot(root, binds)) _exit(125);
      if (directory != nullptr && chdir(directory) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    reader_ = std::thread([this, out = outPipe[0], err = errPipe[0]] { Drain(out, err); });
  }

  ~RunningBinary() {
    if (!waited_) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }
  RunningBinary(const RunningBinary&) = delete;
  RunningBinary& operator=(const RunningBinary&) = delete;

  pid_t Pid() const { return pid_; }

  // True once the child has ended (it is not reaped here).
  bool Finished() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }

  // Waits for the child until the deadline (then kills it) and collects its output.
  RunResult Wait() {
    if (!waited_) {
      while (!Finished() && std::chrono::steady_clock::now() < deadline_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (!Finished()) {
        result_.timedOut = true;
        kill(pid_, SIGKILL);
      }
      Reap(false);
    }
    return result_;
  }

 private:
  // In the child, between fork and exec: a mount namespace of its own, the binds, the root.
  static bool EnterOwnRoot(const char* root,
                           const std::vector<std::pair<std::string, std::string>>& binds) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return false;
    }
    for (const auto& [host, inside] : binds) {
      if (mount(host.c_str(), inside.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return false;
    }
    return chroot(root) == 0 && chdir("/") == 0;
  }

  static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  void Drain(int out, int err) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* targets[2] = {&result_.out, &result_.err};
    int open = 2;
    while (open > 0) {
      if (poll(fds, 2, -1) < 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
        if (count > 0) {
          targets[i]->append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
  }

  void Reap(bool discard) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reader_.join();
    waited_ = true;
    if (discard) return;
    if (WIFEXITED(status)) {
      result_.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result_.signal = WTERMSIG(status);
    }
  }

  std::chrono::steady_clock::time_point deadline_;
  pid_t pid_ = -1;
  std::thread reader_;
  RunResult result_;
  bool waited_ = false;
};

// Runs the program to its end (or its timeout).
inline RunResult RunBinary(const RunOptions& options) {
  return RunningBinary(options).Wait();
}

// The built vigilor with these arguments, only this environment, in this directory.
inline RunOptions VigilorRun(std::vector<std::string> arguments,
                             std::vector<std::string> environment,
                             std::string workingDirectory = "") {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.environment = std::move(environment);
  options.workingDirectory = std::move(workingDirectory);
  return options;
}

}  // namespace vigilor::testing
