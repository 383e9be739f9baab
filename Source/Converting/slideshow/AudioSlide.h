#pragma once
// The audio slideshow source: every clip active at the current time mixed
// into one 16-bit PCM stream.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AudioClip.h"
#include "Slideshow.h"

class AudioSlide : public AudioDecoder {
 public:
  explicit AudioSlide(const AudioSlideParam* param);
  ~AudioSlide() override;
  AudioSlide(const AudioSlide&) = delete;
  AudioSlide& operator=(const AudioSlide&) = delete;

  void Close() override;
  int Open(const wchar_t*, const DecParam*, int*) override { return 0; }
  double Seek(double seconds) override;
  // Always the output frame; past the end it carries no bytes.
  MEDIA_FRAME* GetNextFrame() override;
  double GetOffset() const override;
  StreamInfo* GetStreamInfo() const override { return const_cast<StreamInfo*>(&m_stream); }
  xAudioInfo* GetAudioInfo() const override { return const_cast<xAudioInfo*>(&m_info); }

  int AddAudioSource(const wchar_t* path, AudioProcessParam* param);
  void Start();
  int GetNextSamples(uint8_t* buffer, int bytes);

 private:
  using Clip = std::unique_ptr<AudioClip>;
  int64_t FirstSample(const AudioClip& c) const;
  void CheckClipList(int64_t n);
  void Finish(Clip& c);
  void UpdateStream();

  std::vector<int16_t> m_mix;
  bool m_started = false;
  bool m_closed = false;
  int64_t m_total = 0;
  int64_t m_produced = 0;
  xAudioInfo m_info{};
  StreamInfo m_stream{};
  std::list<Clip> m_waiting;
  std::vector<Clip> m_active;
  AudioSlideParam m_param;
  MEDIA_FRAME* m_frame = nullptr;
};
