/*
 * Finds an input device that can sound tones and plays them by writing events to it. Start writes
 * a tone and records its end under the mutex; the timer thread, woken through the condition
 * variable, writes the silence when that end comes and clears it, which is what Finish waits for.
 * The object owns its descriptor, so the destructor joins the thread before closing it.
 */
#include "host/linux/pc_speaker.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/posix/system_calls.h"
#include "host/posix/terminal_modes.h"

namespace vigilor::linux_host {

using posix::RetryAfterSignal;
using posix::SetToneDevice;
using posix::WriteAll;
namespace {

constexpr std::size_t LongestDeviceScan = 32;

// A pattern without matches makes glob return non-zero and gives an empty list.
std::vector<std::string> Matches(const char* pattern) {
  std::vector<std::string> paths;
  glob_t found{};
  if (glob(pattern, 0, nullptr, &found) == 0) {
    for (std::size_t index = 0; index < found.gl_pathc; ++index) {
      paths.emplace_back(found.gl_pathv[index]);
    }
  }
  globfree(&found);
  return paths;
}

// The ioctl fills a bitmap with one bit per sound code. SND_TONE is 2, so the mask is 4; a device
// with only click and bell (bits 0 and 1) gives 3 and is refused.
bool CanSoundTones(int fd) {
  unsigned long soundBits = 0;
  if (RetryAfterSignal([&] { return ioctl(fd, EVIOCGBIT(EV_SND, sizeof soundBits), &soundBits); }) <
      0) {
    return false;
  }
  return (soundBits & (1UL << SND_TONE)) != 0;
}

class SteadySpeakerClock final : public SpeakerClock {
 public:
  Deadline Now() override { return std::chrono::steady_clock::now(); }
  void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
            std::optional<Deadline> until) override {
    if (until) {
      changed.wait_until(lock, *until);
    } else {
      changed.wait(lock);
    }
  }
};

SpeakerClock::Deadline::duration InSteadyTicks(double seconds) {
  return std::chrono::duration_cast<SpeakerClock::Deadline::duration>(
      std::chrono::duration<double>(seconds));
}

input_event ToneEvent(int frequency) {
  input_event event{};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = frequency;
  return event;
}

}  // namespace

SpeakerClock& SpeakerClock::Steady() {
  static SteadySpeakerClock clock;
  return clock;
}

std::unique_ptr<PcSpeaker> PcSpeaker::Open() {
  std::vector<std::string> candidates = Matches("/dev/input/by-path/*-spkr");
  for (const std::string& path : Matches("/dev/input/event*")) candidates.push_back(path);
  // The by-path matches stand first, so the cut drops event nodes before them.
  if (candidates.size() > LongestDeviceScan) candidates.resize(LongestDeviceScan);
  for (const std::string& path : candidates) {
    const int fd =
        RetryAfterSignal([&] { return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) continue;
    // The descriptor passes to the PcSpeaker, which closes it; a refused one is closed here.
    if (CanSoundTones(fd)) return std::make_unique<PcSpeaker>(fd);
    close(fd);
  }
  return nullptr;
}

PcSpeaker::PcSpeaker(int fd, SpeakerClock& clock) : fd_(fd), clock_(clock) {
  const input_event silence = ToneEvent(0);
  SetToneDevice(fd_, {reinterpret_cast<const char*>(&silence), sizeof silence});
  // Signals go to the main thread, where they end its waits (a resize redraws at once).
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // A new thread inherits its creator's signal mask, so the block need only last while the thread
  // is created.
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  timer_ = std::thread([this] { StopAtDeadlines(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

PcSpeaker::~PcSpeaker() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the timer cannot miss it between testing closing_ and starting to
    // wait.
    closing_ = true;
  }
  changed_.notify_all();
  timer_.join();
  SendTone(0);
  SetToneDevice(-1, {});
  close(fd_);
}

void PcSpeaker::Start(int frequency, double seconds) {
  {
    // Sent under the lock: the timer must not silence this tone for the end of the last one.
    std::lock_guard lock(mutex_);
    SendTone(frequency);
    // Replaces an earlier end: 0.5 s started at 10.0, then 1 s at 10.2, ends at 11.2, not 10.5.
    toneEnds_ = clock_.Now() + InSteadyTicks(seconds);
  }
  changed_.notify_all();
}

void PcSpeaker::Finish(double longestWaitSeconds) {
  std::unique_lock lock(mutex_);
  const Deadline latest = clock_.Now() + InSteadyTicks(longestWaitSeconds);
  while (toneEnds_ && clock_.Now() < latest) clock_.Wait(changed_, lock, latest);
  lock.unlock();
  SendTone(0);
}

void PcSpeaker::SendTone(int frequency) {
  const input_event event = ToneEvent(frequency);
  WriteAll(fd_, {reinterpret_cast<const char*>(&event), sizeof event});
}

void PcSpeaker::StopAtDeadlines() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    if (toneEnds_ && clock_.Now() >= *toneEnds_) {
      toneEnds_.reset();
      SendTone(0);
      changed_.notify_all();
    }
    // Without a tone this waits for a notification alone; after any wake-up the loop tests both
    // conditions again.
    clock_.Wait(changed_, lock, toneEnds_);
  }
}

}  // namespace vigilor::linux_host
