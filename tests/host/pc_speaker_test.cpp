// The speaker driver against a pipe that stands in for the kernel's tone device: the tone
// events it writes are read back and checked, on a clock of the test's or in real time.
#include "host/linux/pc_speaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vigilor::linux_host {
namespace {

class ToneDevice {
 public:
  ToneDevice() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_ = ends[0];
    write_ = ends[1];
    fcntl(read_, F_SETFL, O_NONBLOCK);
  }
  ~ToneDevice() { close(read_); }
  ToneDevice(const ToneDevice&) = delete;
  ToneDevice& operator=(const ToneDevice&) = delete;

  // The speaker owns the writing end from here on.
  int TakeWriteEnd() { return write_; }
  // The frequencies sent since the last look (0 is silence).
  std::vector<int> Sent() {
    std::vector<int> frequencies;
    input_event event{};
    while (read(read_, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
      EXPECT_EQ(event.type, EV_SND);
      EXPECT_EQ(event.code, SND_TONE);
      frequencies.push_back(event.value);
    }
    return frequencies;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// A clock that moves only when the test moves it. A wait is one look at the clock: it ends at
// once when the deadline has come, else after at most a millisecond of real time, and the
// timer looks at its own state again. Waiting on inside, the wait would miss a notification
// sent while the timer held the lock between two of its looks (the close's, say) and never end.
// A move returns once the timer has done what the new time asks.
class FakeSpeakerClock : public SpeakerClock {
 public:
  Deadline Now() override { return now_.load(); }
  void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
            std::optional<Deadline> until) override {
    ++looks_;
    if (until && now_.load() >= *until) return;
    changed.wait_for(lock, std::chrono::milliseconds(1));
  }

  void Advance(double seconds) {
    now_ = now_.load() +
           std::chrono::duration_cast<Deadline::duration>(std::chrono::duration<double>(seconds));
    // The first look counted after the move sees the new time. When it ends the wait, the
    // timer acts before it waits again, which is the second look.
    const int before = looks_.load();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (looks_.load() < before + 2) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "the timer stopped looking at the clock";
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

 private:
  std::atomic<Deadline> now_{Deadline{} + std::chrono::hours(1)};
  std::atomic<int> looks_{0};
};

TEST(PcSpeakerTest, AToneIsSilencedAtItsDeadlineAndNotBefore) {
  ToneDevice device;
  FakeSpeakerClock clock;
  PcSpeaker speaker(device.TakeWriteEnd(), clock);
  for (const int frequency : {440, 880}) {
    SCOPED_TRACE(frequency);
    speaker.Start(frequency, 0.5);
    EXPECT_EQ(device.Sent(), std::vector<int>{frequency});
    clock.Advance(0.499);
    EXPECT_EQ(device.Sent(), std::vector<int>{});
    clock.Advance(0.001);
    EXPECT_EQ(device.Sent(), std::vector<int>{0});
    clock.Advance(10);
    EXPECT_EQ(device.Sent(), std::vector<int>{});
  }
}

TEST(PcSpeakerRealTimeTest, AToneIsSilencedWhenItsTimeIsUp) {
  ToneDevice device;
  PcSpeaker speaker(device.TakeWriteEnd());
  speaker.Start(440, 0.05);
  EXPECT_EQ(device.Sent(), std::vector<int>{440});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(device.Sent(), std::vector<int>{0});
}

// The next tone may be sent while the device is slow to take it and the previous tone's time
// runs out meanwhile: the end of the previous tone must not silence the next one.
TEST(PcSpeakerRealTimeTest, APreviousTonesEndNeverSilencesTheNextOne) {
  ToneDevice device;
  const int writeEnd = device.TakeWriteEnd();
  PcSpeaker speaker(writeEnd);
  speaker.Start(1000, 0.2);
  EXPECT_EQ(device.Sent(), std::vector<int>{1000});

  // A full device: the next tone's event waits until the reader below drains it, past the end
  // of the first tone.
  constexpr int Filler = 7;
  ASSERT_GT(fcntl(writeEnd, F_SETPIPE_SZ, 4096), 0);
  fcntl(writeEnd, F_SETFL, O_NONBLOCK);
  input_event filler{};
  filler.type = EV_SND;
  filler.code = SND_TONE;
  filler.value = Filler;
  while (write(writeEnd, &filler, sizeof filler) == static_cast<ssize_t>(sizeof filler)) {
  }
  fcntl(writeEnd, F_SETFL, 0);
  std::vector<int> sent;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
      for (const int frequency : device.Sent()) sent.push_back(frequency);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  speaker.Start(2000, 60);
  reader.join();
  for (const int frequency : device.Sent()) sent.push_back(frequency);
  std::erase(sent, Filler);
  EXPECT_EQ(sent, std::vector<int>{2000});
}

}  // namespace
}  // namespace vigilor::linux_host
