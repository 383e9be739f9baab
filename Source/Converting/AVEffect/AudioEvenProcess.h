#pragma once
// An audio decoder whose output bytes always match the elapsed time: gaps in
// the source's stamps are filled with its last sample frame, overlaps are
// cut away. Everything is counted in whole sample frames.
#include <cstdint>
#include <vector>

#include "FileDecoder/DecoderInterfaces.h"

class AudioEvenProcess : public AudioDecoder {
 public:
  explicit AudioEvenProcess(AudioDecoder* source);  // borrowed, never released
  ~AudioEvenProcess() override;

  void Close() override;
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  double Seek(double seconds) override;
  MEDIA_FRAME* GetNextFrame() override;
  double GetOffset() const override { return m_clock; }
  StreamInfo* GetStreamInfo() const override;
  xAudioInfo* GetAudioInfo() const override;

 private:
  // Sets the sample frame size from a bit width; false when the stream has
  // no usable rate or size (then frames pass as they come).
  bool SetBits(int bits);
  MEDIA_FRAME* HandFill();
  MEDIA_FRAME* Hand(const MEDIA_FRAME* f, int skip, bool keepPattern);
  MEDIA_FRAME* Stamp(uint8_t* data, int bytes);

  AudioDecoder* m_source;
  std::vector<uint8_t> m_fill;
  uint8_t m_pattern[64] = {};
  int m_frameBytes = 0;
  int m_rate = 0;
  int m_channels = 0;
  int m_bits = 0;
  MEDIA_FRAME m_out{};
  MEDIA_FRAME* m_held = nullptr;
  double m_clock = 0;
  int64_t m_bytesOut = 0;
  int64_t m_fillLeft = 0;
  int64_t m_shift = 0;
  int m_smallDrops = 0;
};
