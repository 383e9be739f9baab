#pragma once
// The output device under SoundPlayer: S16_LE stereo at one rate, fed by a
// thread of its own that pulls kSoundPullBytes at a time. Chosen at each open
// by MORVANTA_SOUND: "alsa" (the default) or "null", which keeps exact time
// on the monotonic clock and, with MORVANTA_SOUND_CAPTURE=<file>, appends
// every pulled buffer to that file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

constexpr int kSoundPullBytes = 0x4000;
constexpr int kSoundPeriodFrames = kSoundPullBytes / 4;

class SoundDevice {
 public:
  // Fills all kSoundPullBytes of the buffer (silence where nothing came).
  using Pull = std::function<void(uint8_t* buffer)>;

  virtual ~SoundDevice() = default;
  virtual bool Open(int rate) = 0;
  // Starts pulling; 0 or an error code.
  virtual int Start() = 0;
  // Returns when no pull runs and none will start; drops what is queued.
  virtual int Stop() = 0;
  // Milliseconds of sound the device has played since it was opened (null:
  // since it was opened, on the monotonic clock).
  virtual double TimeMs() = 0;
};

// A device whose Run pulls on a thread of its own until told to stop.
class ThreadedSoundDevice : public SoundDevice {
 protected:
  explicit ThreadedSoundDevice(Pull pull) : m_pull(std::move(pull)) {}
  void StartThread() {
    if (m_thread.joinable()) return;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
  }
  // Returns when Run has returned.
  void StopThread() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  bool Stopping() const { return m_stop.load(); }
  virtual void Run() = 0;

  Pull m_pull;

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The device MORVANTA_SOUND names, not yet open.
std::unique_ptr<SoundDevice> MakeSoundDevice(SoundDevice::Pull pull);
std::unique_ptr<SoundDevice> MakeAlsaSoundDevice(SoundDevice::Pull pull);
std::unique_ptr<SoundDevice> MakeNullSoundDevice(SoundDevice::Pull pull);
