// Runs a program (by default the built vigilor) as a child process: given arguments, a given
// environment, a working directory, standard input from /dev/null, standard output and error
// captured through pipes, and a timeout after which the child is killed. A run can also be
// started in the background and waited for later.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
  std::string workingDirectory{};  // empty: the test's own
  double timeoutSeconds = 30;
};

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
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int devNull = open("/dev/null", O_RDONLY);
      if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(outPipe[1], 1) < 0 ||
          dup2(errPipe[1], 2) < 0) {
        _exit(126);
      }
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
