// A change of the fixture's files made from a second thread after a delay, while the program
// under test runs, as a BBS node would make it.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace vigilor::testing {

class ChangeLater {
 public:
  ChangeLater(double seconds, std::function<void()> change)
      : thread_([this, seconds, change = std::move(change)] {
          std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
          try {
            change();
          } catch (const std::exception& error) {
            failure_ = error.what();
          }
        }) {}
  ChangeLater(const ChangeLater&) = delete;
  ChangeLater& operator=(const ChangeLater&) = delete;
  ~ChangeLater() { Wait(); }

  // Once the change is made: empty, or why it failed.
  std::string Wait() {
    if (thread_.joinable()) thread_.join();
    return failure_;
  }

 private:
  std::string failure_;  // before the thread, which may set it
  std::thread thread_;
};

}  // namespace vigilor::testing
