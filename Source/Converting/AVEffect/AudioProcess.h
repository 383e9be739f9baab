#pragma once
// An audio decoder that delivers its source's PCM at a target rate and
// channel count, with a volume, optionally evened out in time first.
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioConverter.h"
#include "AudioEvenProcess.h"

class AudioProcess : public AudioDecoder {
 public:
  // A target rate of 0: no conversion, volume only. The source is borrowed.
  AudioProcess(AudioDecoder* source, int rate, int channels, int bits, bool even);
  ~AudioProcess() override;

  void Close() override;
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  double Seek(double seconds) override;
  MEDIA_FRAME* GetNextFrame() override;
  double GetOffset() const override;
  StreamInfo* GetStreamInfo() const override;
  xAudioInfo* GetAudioInfo() const override;

  void SetVolume(int percent) { m_volume = percent; }

 private:
  void ApplyVolume(MEDIA_FRAME* f) const;
  // The frame's samples as 16-bit, appended to the gathering buffer or put
  // straight into the converter; false for widths we cannot convert.
  bool Widen(const MEDIA_FRAME* f, std::vector<int16_t>& out);
  void PutGathered();
  void TakeOutput();

  std::unique_ptr<AudioEvenProcess> m_even;
  AudioDecoder* m_inner;
  AudioDecoder* m_source;
  int m_volume = 100;
  std::unique_ptr<xAudioInfo> m_target;
  std::unique_ptr<StreamInfo> m_info;
  std::unique_ptr<CAudioConverter> m_converter;
  MEDIA_FRAME* m_frame = nullptr;
  std::vector<int16_t> m_gather;
  std::vector<int16_t> m_wide;
  int m_outSamples = 0;
  int m_inChannels = 0;
  int m_inRate = 0;
  bool m_loggedWidth = false;
};
