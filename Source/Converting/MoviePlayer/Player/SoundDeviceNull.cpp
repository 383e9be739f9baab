// The null device: pulls on absolute deadlines, one period apart, and takes
// its time from the monotonic clock, so tests get exact timing without sound
// hardware.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SoundDevice.h"

namespace {

// Reads CLOCK_MONOTONIC as one nanosecond count: seconds times 1e9, plus nanoseconds.
int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Splits an absolute nanosecond count into the timespec that clock_nanosleep's TIMER_ABSTIME
// takes.
timespec ToTimespec(int64_t ns) {
  timespec t{};
  t.tv_sec = time_t(ns / 1000000000);
  t.tv_nsec = long(ns % 1000000000);
  return t;
}

class NullSoundDevice : public ThreadedSoundDevice {
 public:
  explicit NullSoundDevice(Pull pull) : ThreadedSoundDevice(std::move(pull)) {}
  // The thread is joined before the capture descriptor it writes to is closed.
  ~NullSoundDevice() override {
    StopThread();
    if (m_capture >= 0) close(m_capture);
  }

  bool Open(int rate) override {
    if (rate <= 0) return false;
    m_rate = rate;
    m_openNs = MonotonicNs();
    const char* capture = getenv("MORVANTA_SOUND_CAPTURE");
    // Appending lets successive runs add to one file; if the open fails, m_capture stays -1 and
    // nothing is captured.
    if (capture && *capture) m_capture = open(capture, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    return true;
  }

  int Start() override {
    StartThread();
    return 0;
  }

  int Stop() override {
    StopThread();
    return 0;
  }

  // The count runs from Open through every start and stop, so paused stretches count too.
  double TimeMs() override { return double(MonotonicNs() - m_openNs) / 1e6; }

 private:
  void Run() override {
    std::vector<uint8_t> buffer(kSoundPullBytes);
    // Every deadline is reckoned from this start, not from the last wake, so late wakes do not add
    // up.
    const int64_t start = MonotonicNs();
    for (int64_t k = 1; !Stopping(); ++k) {
      m_pull(buffer.data());
      if (m_capture >= 0) WriteAll(buffer.data(), buffer.size());
      // For example, at 48000 Hz the k-th deadline is k * 4096e9 / 48000, which is k times about
      // 85,333,333 ns.
      const int64_t deadline = start + k * kSoundPeriodFrames * 1000000000 / m_rate;
      // Short naps towards the deadline, so that a stop is seen soon.
      for (int64_t now = MonotonicNs(); now < deadline && !Stopping(); now = MonotonicNs()) {
        // Each sleep is capped at 10 ms, so Stopping is looked at again soon.
        const timespec until = ToTimespec(std::min(deadline, now + 10000000));
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
      }
    }
  }

  void WriteAll(const uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t w = write(m_capture, p, n);
      // A failed or zero-length write gives up on the rest of this buffer.
      if (w <= 0) return;
      p += w;
      n -= size_t(w);
    }
  }

  int m_rate = 48000;
  int64_t m_openNs = 0;
  int m_capture = -1;
};

}  // namespace

std::unique_ptr<SoundDevice> MakeNullSoundDevice(SoundDevice::Pull pull) {
  return std::make_unique<NullSoundDevice>(std::move(pull));
}

// Any value other than "null", including none at all, gives the ALSA device.
std::unique_ptr<SoundDevice> MakeSoundDevice(SoundDevice::Pull pull) {
  const char* choice = getenv("MORVANTA_SOUND");
  if (choice && strcmp(choice, "null") == 0) return MakeNullSoundDevice(std::move(pull));
  return MakeAlsaSoundDevice(std::move(pull));
}
