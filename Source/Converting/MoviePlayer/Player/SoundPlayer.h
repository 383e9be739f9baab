#pragma once
// Pull-model sound output: the device's thread asks for kSoundPullBytes at a
// time through the callback (16-bit stereo samples), pads what is missing
// with silence, and the player reads back how much has been heard.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SoundDevice.h"

// Fills the buffer with 16-bit samples and returns the bytes written.
typedef int32_t (*SoundPlayerCallback)(void* user, uint8_t* buffer, int32_t bytes);

class SoundPlayer {
 public:
  SoundPlayer(SoundPlayerCallback callback, void* user);
  virtual ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // 1 ready, 0 failed; only 2 channels of 16 bits are taken.
  int Open(int rate, int channels, int bits);
  void Play();
  // Pause and Stop return when no callback runs and none will start.
  void Pause();
  void Stop();
  void Close();
  // Bytes heard in this run, counted on from the bytes at the last pause.
  uint64_t GetPlayPos();
  // Milliseconds heard since the last stop.
  uint32_t GetPlayTime();

  uint64_t GetBytesDelivered() const { return m_bytesDelivered.load(); }
  int GetSampleRate() const { return m_nSampleRate; }
  int GetChannels() const { return m_nChannels; }

 private:
  static constexpr uint32_t kRunNotStarted = 0xFFFFFFFFu;
  void DevicePull(uint8_t* out);
  double DeviceMs();
  uint32_t DeviceMs32();

  std::atomic<uint32_t> m_runStart{kRunNotStarted};
  uint32_t m_accumulated = 0;
  SoundPlayerCallback m_callback;
  void* m_user;
  std::unique_ptr<SoundDevice> m_device;
  std::vector<uint8_t> m_sampleBuffer;
  int m_nChannels = 2;
  int m_nSampleRate = 44100;
  std::atomic<uint64_t> m_bytesDelivered{0};
  std::atomic<int> m_bPaused{0};
  uint64_t m_bytesAtPause = 0;
};
