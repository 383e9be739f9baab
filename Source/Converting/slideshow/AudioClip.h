#pragma once
// One audio file placed on a slideshow timeline: its source interval
// resampled onto the clip's interval in the slideshow's format.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioConverter.h"
#include "BufferStream.h"
#include "ClipSupport.h"
#include "ProcessParam.h"
#include "Slideshow.h"

class AudioClip : public AudioDecoder {
 public:
  AudioClip(const wchar_t* path, const AudioProcessParam* param, const AudioSlideParam* slide);
  // The decoder stays the caller's.
  AudioClip(AudioDecoder* decoder, const AudioProcessParam* param, const AudioSlideParam* slide);
  ~AudioClip() override;
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  void Close() override { End(); }
  int Open(const wchar_t*, const DecParam*, int*) override { return 0; }
  // Clip-local output time; the position reached.
  double Seek(double seconds) override;
  MEDIA_FRAME* GetNextFrame() override { return nullptr; }
  double GetOffset() const override;
  StreamInfo* GetStreamInfo() const override { return nullptr; }
  xAudioInfo* GetAudioInfo() const override { return const_cast<xAudioInfo*>(&m_outInfo); }

  int Start();
  // Output samples into the buffer: the bytes delivered (silence once the
  // source has run dry, fewer only at the clip's end).
  int GetNextSamples(uint8_t* buffer, int bytes);
  void End();
  const AudioProcessParam& GetProcessParam() const { return m_param; }
  double Duration() const { return m_outDuration; }
  uint32_t SourceFlags() const { return m_srcInfo.dwFlags; }
  void FlushAudioInfo();

 private:
  void Init(const StreamInfo* given);
  // Up to bytes of source PCM, through the ring.
  int ReadSource(uint8_t* out, int bytes);

  AudioDecoder* m_decoder = nullptr;
  std::wstring m_path;
  bool m_given = false;
  AudioProcessParam m_param;
  xAudioInfo m_outInfo{};
  xAudioInfo m_srcInfo{};
  AudioSlideParam m_slide;
  double m_outDuration = 0;
  double m_srcDuration = 0;
  double m_rateRatio = 1.0;  // source sample frames per output sample frame
  std::unique_ptr<CAudioConverter> m_converter;
  int64_t m_srcTotal = 0;
  int64_t m_outTotal = 0;
  int64_t m_consumed = 0;
  int64_t m_produced = 0;
  std::vector<int16_t> m_work;
  bool m_started = false;
  bool m_decoding = true;
  MTBufferStream m_ring{1024};
  int64_t m_bytesDecoded = 0;
  int m_srcRate = 0;
  int m_srcChannels = 0;
};
