// A mount namespace of the test process's own, its mounts private: what the test mounts there
// (a tmpfs on /tmp, file systems of its own) is seen only by the test and the processes it
// starts, and never by the machine. Entering one needs root (CAP_SYS_ADMIN); WhyNot() says why
// it failed, for the test's skip message. The process stays in the namespace afterwards; the
// mounts made through this object are taken down again when it goes.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vigilor::testing {

class PrivateMounts {
 public:
  PrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
      whyNot_ = std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) +
                "; needs root)";
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      whyNot_ = std::string("its mounts cannot be made private: ") + std::strerror(errno);
    }
  }
  ~PrivateMounts() {
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it)
      ::umount2(it->c_str(), MNT_DETACH);
  }
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;

  bool Entered() const { return whyNot_.empty(); }
  const std::string& WhyNot() const { return whyNot_; }

  // A fresh, empty tmpfs on the directory; false (and WhyNot() says so) when it cannot be.
  bool MountTmpfs(const std::string& directory) {
    if (!Entered()) return false;
    if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, "mode=1777") != 0) {
      whyNot_ = "cannot mount a tmpfs on " + directory + ": " + std::strerror(errno);
      return false;
    }
    mounted_.push_back(directory);
    return true;
  }

  // The file system in an image file mounted on the directory, through a loop device (let go
  // again with the mount); false (and WhyNot() says why) when it cannot be.
  bool MountImage(const std::string& image, const std::string& directory, const std::string& type) {
    if (!Entered()) return false;
    const std::string command =
        "mount -o loop -t " + type + " '" + image + "' '" + directory + "' 2>&1";
    std::string said;
    if (!RunCommand(command, said)) {
      whyNot_ = "cannot mount " + image + " (" + type + "): " + said;
      return false;
    }
    mounted_.push_back(directory);
    return true;
  }

  // A directory bound onto another; false (and WhyNot() says why) when it cannot be.
  bool Bind(const std::string& source, const std::string& directory) {
    if (!Entered()) return false;
    if (::mount(source.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      whyNot_ = "cannot bind " + source + " onto " + directory + ": " + std::strerror(errno);
      return false;
    }
    mounted_.push_back(directory);
    return true;
  }

  // Runs a shell command in this namespace; true when it succeeded. said: what it wrote.
  static bool RunCommand(const std::string& command, std::string& said) {
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) {
      said = std::strerror(errno);
      return false;
    }
    char chunk[256];
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, output)) > 0;) {
      said.append(chunk, count);
    }
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return ::pclose(output) == 0;
  }

  // The directory as it was below a mount made on its parent since (reached through the
  // parent's descriptor, taken before), bound back in the same place.
  bool BindBack(int oldParent, const std::string& name, const std::string& directory) {
    if (!Entered()) return false;
    const std::string source = "/proc/self/fd/" + std::to_string(oldParent) + "/" + name;
    if (::mkdir(directory.c_str(), 0755) != 0 ||
        ::mount(source.c_str(), directory.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      whyNot_ = "cannot bind " + directory + " back: " + std::strerror(errno);
      return false;
    }
    mounted_.push_back(directory);
    return true;
  }

 private:
  std::string whyNot_;
  std::vector<std::string> mounted_;
};

// The machine's /tmp replaced, for this test alone, by an empty tmpfs: for the end-to-end tests
// that need the real /tmp (the built program looks for dosemu2's marks there and nowhere
// else). Made before anything of the test is put under /tmp. A build tree that is itself under
// /tmp (a checkout in /tmp/<name>) would be hidden: its top directory is bound back.
class PrivateTmp : public PrivateMounts {
 public:
  PrivateTmp() {
    std::error_code ignored;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    const std::string prefix = "/tmp/";
    const std::string name =
        program.starts_with(prefix)
            ? program.substr(prefix.size(), program.find('/', prefix.size()) - prefix.size())
            : "";
    const int oldTmp = name.empty() ? -1 : ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (MountTmpfs("/tmp") && oldTmp != -1) BindBack(oldTmp, name, prefix + name);
    if (oldTmp != -1) ::close(oldTmp);
  }
};

}  // namespace vigilor::testing
