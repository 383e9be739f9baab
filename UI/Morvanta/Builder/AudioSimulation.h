#pragma once
// The silent sound of a title without audio: zero frames of 4096 bytes until
// the time stamp has passed the duration. Given the title's pictures, it
// starts where they start, so that no picture is moved onto its clock.
#include <cstdint>

#include "FileDecoder/DecoderInterfaces.h"

class AudioSimulation : public AudioDecoder {
 public:
  AudioSimulation() = default;
  ~AudioSimulation() override;
  AudioSimulation(const AudioSimulation&) = delete;
  AudioSimulation& operator=(const AudioSimulation&) = delete;

  void Close() override;
  int Open(const wchar_t* path, const DecParam* param, int* unused) override;
  double Seek(double seconds) override;
  MEDIA_FRAME* GetNextFrame() override;
  double GetOffset() const override;
  StreamInfo* GetStreamInfo() const override;
  xAudioInfo* GetAudioInfo() const override;

  int Open(double seconds, int rate, int channels, int bits);
  // The pictures whose current time the next frame starts at (after an
  // open or a seek); not owned, null for stamps from 0.
  void Follow(VideoDecoder* pictures) {
    m_pPictures = pictures;
    m_bAnchorPending = pictures != nullptr;
  }

 private:
  void Anchor();

  VideoDecoder* m_pPictures = nullptr;
  bool m_bAnchorPending = false;
  int64_t m_llEnd = 0;  // the last time stamp delivered
  StreamInfo* m_pInfo = nullptr;
  MEDIA_FRAME* m_pFrame = nullptr;
  double m_dDuration = 0;
};
