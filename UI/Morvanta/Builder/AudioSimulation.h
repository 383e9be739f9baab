#pragma once
// The silent sound of a title without audio: zero frames of 4096 bytes until
// the time stamp has passed the duration.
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

 private:
  StreamInfo* m_pInfo = nullptr;
  MEDIA_FRAME* m_pFrame = nullptr;
  double m_dDuration = 0;
};
