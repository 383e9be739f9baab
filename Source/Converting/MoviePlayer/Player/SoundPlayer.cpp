/*
 * Drives a SoundDevice for 16-bit stereo and keeps two clocks over it. The device thread calls
 * DevicePull, which marks the run's start on the device clock at its first buffer. DevicePull then
 * fills from the callback through m_sampleBuffer, counts the delivered bytes and pads with
 * silence. Pause and Stop stop the device before they touch the counters, so no pull runs against
 * them. Pause folds the run's milliseconds into m_accumulated, while Stop zeroes everything.
 * GetPlayPos and GetPlayTime work from the device time elapsed since m_runStart, and both give 0
 * until a buffer of the run has been pulled.
 */
#include "SoundPlayer.h"

#include <cstdio>
#include <cstring>

SoundPlayer::SoundPlayer(SoundPlayerCallback callback, void* user) : m_callback(callback), m_user(user) {
  printf("MacSoundPlayer::MacSoundPlayer()\r\n");
}

SoundPlayer::~SoundPlayer() {
  Close();
  printf("MacSoundPlayer::~MacSoundPlayer()\r\n");
}

int SoundPlayer::Open(int rate, int channels, int bits) {
  // Closing first tears down any earlier device and its thread before a reopen.
  Close();
  printf("MacSoundPlayer::Init %d %d %d\r\n", rate, channels, bits);
  if (channels != 2 || bits != 16 || rate <= 0) return 0;
  m_nSampleRate = rate;
  m_nChannels = 2;
  m_bytesDelivered = 0;
  m_bPaused = 0;
  // The lambda holds this; Close, which the destructor calls, resets the device, so its thread
  // ends before the player does.
  m_device = MakeSoundDevice([this](uint8_t* out) { DevicePull(out); });
  if (!m_device || !m_device->Open(rate)) {
    printf("MacSoundPlayer::Init: no output device\r\n");
    m_device.reset();
    return 0;
  }
  // The buffer is allocated only once a device is open; while it is empty, DevicePull sends
  // silence.
  m_sampleBuffer.assign(kSoundPullBytes, 0);
  return 1;
}

void SoundPlayer::Play() {
  if (!m_callback || !m_device) return;
  const int err = m_device->Start();
  if (err != 0) printf("AudioDeviceStart: return %d\r\n", err);
  m_bPaused = 0;
}

void SoundPlayer::Pause() {
  const uint32_t now = DeviceMs32();
  if (m_device) {
    const int err = m_device->Stop();
    if (err != 0) printf("AudioDeviceStop: return %d\r\n", err);
  }
  m_bytesAtPause = m_bytesDelivered.load();
  // Before the run's first buffer nothing has been heard.
  const uint32_t start = m_runStart.load();
  // For example, a run that began at device time 1200 ms and paused at 3450 ms adds 2250.
  if (start != kRunNotStarted) m_accumulated += now - start;
  m_bPaused = 1;
  m_runStart = kRunNotStarted;
}

void SoundPlayer::Stop() {
  if (m_device) {
    const int err = m_device->Stop();
    if (err != 0) printf("AudioDeviceStop: return %d\r\n", err);
  }
  m_accumulated = 0;
  m_bytesDelivered = 0;
  m_bytesAtPause = 0;
  m_bPaused = 0;
  m_runStart = kRunNotStarted;
}

void SoundPlayer::Close() {
  Stop();
  m_device.reset();
  m_accumulated = 0;
  m_sampleBuffer.clear();
  m_sampleBuffer.shrink_to_fit();
  m_runStart = kRunNotStarted;
}

uint64_t SoundPlayer::GetPlayPos() {
  const uint32_t start = m_runStart.load();
  if (start == kRunNotStarted) return 0;
  if (m_bPaused.load()) return m_bytesAtPause;
  // Rounding to whole milliseconds, as DeviceMs32 does for m_runStart, keeps both ends on the same
  // scale.
  const double now = DeviceMs() + 0.5;
  const double elapsed = double(uint64_t(now)) - double(start);
  // For example, at 48000 Hz, 500 ms past the start gives 24000 frames, which is 96000 bytes of
  // stereo 16-bit sound.
  const uint64_t frames = elapsed > 0 ? uint64_t(double(m_nSampleRate) * elapsed / 1000.0 + 0.5) : 0;
  return m_bytesAtPause + frames * uint64_t(m_nChannels) * 2;
}

uint32_t SoundPlayer::GetPlayTime() {
  const uint32_t start = m_runStart.load();
  if (start == kRunNotStarted) return 0;
  return m_accumulated + DeviceMs32() - start;
}

double SoundPlayer::DeviceMs() { return m_device ? m_device->TimeMs() : 0.0; }

uint32_t SoundPlayer::DeviceMs32() {
  const double ms = DeviceMs() + 0.5;
  if (ms <= 0) return 0;
  // Device times past the uint32_t range are clamped to its top.
  if (ms >= 4294967295.0) return 0xFFFFFFFFu;
  return uint32_t(ms);
}

// The device thread: the run starts with its first buffer; the samples go out
// as they came, and silence fills the rest.
void SoundPlayer::DevicePull(uint8_t* out) {
  // Only the first pull after Pause, Stop or Close sets the start, because those reset it to
  // kRunNotStarted.
  if (m_runStart.load() == kRunNotStarted) m_runStart = DeviceMs32();
  int32_t got = 0;
  if (!m_bPaused.load() && m_callback && !m_sampleBuffer.empty()) {
    got = m_callback(m_user, m_sampleBuffer.data(), kSoundPullBytes);
    // Clamping the callback's result to 0..kSoundPullBytes keeps the memcpy and the memset inside
    // the buffer.
    if (got < 0) got = 0;
    if (got > kSoundPullBytes) got = kSoundPullBytes;
    m_bytesDelivered += uint64_t(got);
    memcpy(out, m_sampleBuffer.data(), size_t(got));
  }
  memset(out + got, 0, size_t(kSoundPullBytes - got));
}
