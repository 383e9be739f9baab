#pragma once
// 16-bit PCM: the channel mixer and linear resampler that the audio effect
// processor, the slideshow, the media file writer and the players share,
// the volume routine, and the audio kind of MEDIA_FRAME.
#include <cstdint>
#include <vector>

#include "DecoderHub/MediaFrame.h"
#include "Export.h"

class MV_EXPORT CAudioConverter {
 public:
  // A capacity of 0 means 262144 samples.
  CAudioConverter(int inChannels, int outChannels, int inRate, int outRate, int capacity = 0);
  ~CAudioConverter();
  CAudioConverter(const CAudioConverter&) = delete;
  CAudioConverter& operator=(const CAudioConverter&) = delete;

  // count = int16 samples of all channels. Returns the samples now held.
  int Put(const int16_t* samples, int count);
  // Takes out up to max samples; returns how many.
  int Get(int16_t* buffer, int max);
  int GetFreeSize() const { return m_capacity - m_valid; }
  int GetValidSize() const { return m_valid; }
  void Reset() { m_valid = 0; }
  // A new input format drops what is buffered.
  void ChangeInput(int channels, int rate);

 private:
  int ConvertData(const int16_t* samples, int count);
  int MapChannels(const int16_t* in, int count, int16_t* out) const;
  void Grow(int64_t samples);

  std::vector<int16_t> m_out;
  std::vector<int16_t> m_scratch;  // history (one output frame), then mapped input
  int m_capacity;
  int m_valid = 0;
  int m_inChannels;
  int m_outChannels;
  int m_inRate;
  int m_outRate;
  double m_remainder = 0;
};

// Unless percent is 100: s = percent * s / 100, clamped to -32767..32767.
MV_EXPORT void ChangeVolume16(int16_t* samples, int count, int percent);
// Unsigned 8-bit samples around 128, clamped to 0..255.
void ChangeVolume8(uint8_t* samples, int count, int percent);

// A zeroed audio frame owning `bufferSize` zeroed bytes; stamps -1.
MV_CAPI MEDIA_FRAME* CreateAudioFrame(int sampleRate, int channels, int bits, int bufferSize);
MV_CAPI void ReleaseAudioFrame(MEDIA_FRAME* frame);
