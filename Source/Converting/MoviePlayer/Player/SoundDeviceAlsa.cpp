// The ALSA device "default": S16_LE stereo at the asked rate in periods of
// kSoundPeriodFrames, written by a thread of its own. Its time is what the
// device has played: frames written less the frames still queued.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "SoundDevice.h"

namespace {

// Pulled buffers go to an ALSA PCM that is opened non-blocking. m_written counts the frames that
// writei accepted. Stop and TimeMs both read the driver's delay under m_timeLock and subtract it
// from that count, so the clock follows what has left the speaker rather than what was queued.
class AlsaSoundDevice : public ThreadedSoundDevice {
 public:
  explicit AlsaSoundDevice(Pull pull) : ThreadedSoundDevice(std::move(pull)) {}
  // Stop joins the writing thread before the handle it writes to is closed.
  ~AlsaSoundDevice() override {
    Stop();
    if (m_pcm) snd_pcm_close(m_pcm);
  }

  bool Open(int rate) override {
    if (rate <= 0) return false;
    // Non-blocking, so that a stop never waits on a stuck device.
    int err = snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
      printf("snd_pcm_open(default): %s\r\n", snd_strerror(err));
      m_pcm = nullptr;
      return false;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    // The three _near calls may change these values through their pointers, and the granted ones
    // are what get printed and kept.
    unsigned exact = unsigned(rate);
    snd_pcm_uframes_t period = kSoundPeriodFrames;
    // The period is 0x4000 / 4 = 4096 frames, and the buffer is two periods (8192 frames); at
    // 48000 Hz one period is about 85.3 ms.
    snd_pcm_uframes_t buffer = 2 * kSoundPeriodFrames;
    // The first step that fails ends the chain with its code in err, and the handle is closed so
    // that a later Open starts from nothing.
    if ((err = snd_pcm_hw_params_any(m_pcm, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(m_pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(m_pcm, hw, 2)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_near(m_pcm, hw, &exact, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_period_size_near(m_pcm, hw, &period, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_size_near(m_pcm, hw, &buffer)) < 0 ||
        (err = snd_pcm_hw_params(m_pcm, hw)) < 0) {
      printf("snd_pcm_hw_params: %s\r\n", snd_strerror(err));
      snd_pcm_close(m_pcm);
      m_pcm = nullptr;
      return false;
    }
    printf("ALSA default: %u Hz, period %lu, buffer %lu frames\r\n", exact, period, buffer);
    // The granted rate is kept, not the asked one, so TimeMs divides by the rate the device really
    // plays at.
    m_rate = exact;
    m_written = 0;
    m_lastMs = 0;
    return true;
  }

  int Start() override {
    if (!m_pcm) return -ENODEV;
    // After Stop the prepare below leaves the PCM PREPARED, so a restart normally skips this
    // prepare.
    const snd_pcm_state_t state = snd_pcm_state(m_pcm);
    if (state != SND_PCM_STATE_PREPARED && state != SND_PCM_STATE_RUNNING) {
      const int err = snd_pcm_prepare(m_pcm);
      if (err < 0) return err;
    }
    StartThread();
    return 0;
  }

  int Stop() override {
    StopThread();
    if (!m_pcm) return 0;
    // What is queued is dropped: the written count then is what was played.
    std::lock_guard<std::mutex> hold(m_timeLock);
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0) delay = 0;
    // For example, 10000 frames written with 3000 still queued leaves 7000 as played; min keeps a
    // delay larger than the count from wrapping below zero.
    m_written -= std::min<uint64_t>(m_written, uint64_t(delay));
    const int err = snd_pcm_drop(m_pcm);
    // Drop leaves the PCM stopped, and preparing it here lets the next Start write at once.
    snd_pcm_prepare(m_pcm);
    return err < 0 ? err : 0;
  }

  double TimeMs() override {
    if (!m_pcm || m_rate == 0) return 0;
    std::lock_guard<std::mutex> hold(m_timeLock);
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0) delay = 0;
    const uint64_t written = m_written;
    // For example, at 48000 Hz with 96000 frames written and 4800 queued, 91200 frames have
    // played, which is 1900 ms.
    const uint64_t played = written - std::min<uint64_t>(written, uint64_t(delay));
    // Never backwards, whatever the driver's delay report does.
    m_lastMs = std::max(m_lastMs, double(played) * 1000.0 / m_rate);
    return m_lastMs;
  }

 private:
  void Run() override {
    std::vector<uint8_t> buffer(kSoundPullBytes);
    // Stopping is checked between buffers and again between partial writes, so a stop can cut a
    // pulled buffer short.
    while (!Stopping()) {
      m_pull(buffer.data());
      const int16_t* p = reinterpret_cast<const int16_t*>(buffer.data());
      snd_pcm_uframes_t left = kSoundPeriodFrames;
      while (left > 0 && !Stopping()) {
        const snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, p, left);
        // The non-blocking device had no room, so this waits up to 20 ms for space and retries the
        // same frames.
        if (n == -EAGAIN) {
          snd_pcm_wait(m_pcm, 20);
          continue;
        }
        if (n < 0) {
          // Recover handles underruns and suspends quietly; if it cannot recover, the thread
          // returns and no further pulls happen.
          if (snd_pcm_recover(m_pcm, int(n), 1) < 0) {
            printf("snd_pcm_writei: %s\r\n", snd_strerror(int(n)));
            return;
          }
          continue;
        }
        std::lock_guard<std::mutex> hold(m_timeLock);
        m_written += uint64_t(n);
        // Each stereo frame is two int16_t samples, so the pointer moves on by n * 2.
        p += n * 2;
        left -= snd_pcm_uframes_t(n);
      }
    }
  }

  snd_pcm_t* m_pcm = nullptr;
  unsigned m_rate = 0;
  std::mutex m_timeLock;  // the written count and the delay read as one
  uint64_t m_written = 0;
  double m_lastMs = 0;
};

}  // namespace

std::unique_ptr<SoundDevice> MakeAlsaSoundDevice(SoundDevice::Pull pull) {
  return std::make_unique<AlsaSoundDevice>(std::move(pull));
}
