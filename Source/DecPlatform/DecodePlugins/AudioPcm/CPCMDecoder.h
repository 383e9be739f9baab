#pragma once
// Linear PCM, DVD LPCM, G.711 and ADPCM blocks in, 16-bit native PCM frames
// out, with the blocks' time stamps carried over to the frames.
#include <cstdint>
#include <memory>
#include <vector>

#include "AvAudioDecoder.h"
#include "DecoderHub/MediaFrame.h"
#include "PcmFormats.h"
#include "Programs/MediaInfo.h"
#include "TimeCodeBufferStream.h"

class CPCMDecoder {
 public:
  static constexpr int kRingSize = 20480;
  static constexpr int kWorkSize = 20480;
  static constexpr int kPcmOutputSize = 10240;
  static constexpr int kAdpcmOutputSize = 8192;
  // WAV stores the block size in 16 bits.
  static constexpr int kMaxBlockSize = 65535;

  CPCMDecoder() = default;
  ~CPCMDecoder();
  CPCMDecoder(const CPCMDecoder&) = delete;
  CPCMDecoder& operator=(const CPCMDecoder&) = delete;

  // The extra data may hold the container's wave format record, whose block
  // size then frames the ADPCM data.
  bool Open(const StreamInfo* stream, const EXTRA_DATA* extra);
  void Close();
  void Reset();
  void PutData(const unsigned char* data, int length, int64_t pts);
  // DVD LPCM blocks carry their packets' three header bytes just before the
  // samples: a block whose header names another depth, rate or channel count
  // than the stream was opened with would decode as noise and is refused
  // (true for every other format).
  bool AcceptsLpcmHeader(const unsigned char* header);
  MEDIA_FRAME* GetNextFrame();

  int BlockSize() const { return m_blockSize; }
  int WorkFill() const { return m_fill; }

 private:
  // Decodes from the work buffer; returns the input bytes used.
  int Convert();
  struct FrameStamp {
    int64_t time = -1;
    int offset = 0;  // input bytes of the frame before the stamped byte
  };
  // The stamp of the next `used` input bytes, whose time codes it consumes.
  FrameStamp TakeStamp(int used);

  PcmFormat m_format;
  int m_channels = 0;
  int m_sampleRate = 0;
  std::unique_ptr<TimeCodeBufferStream> m_ring;
  std::vector<unsigned char> m_work;
  int m_fill = 0;
  AvAudioDecoder m_codec;
  MEDIA_FRAME m_frame{};
  std::vector<unsigned char> m_samples;
  std::vector<unsigned char> m_decoded;  // the codec's output, kept between calls
  int m_blockSize = 0;
  // PCM family: the input bytes of whole samples of every channel (DVD LPCM:
  // of whole sample groups), and the output bytes they give.
  int m_unitIn = 0;
  int m_unitOut = 0;
  int64_t m_outputByteRate = 0;  // of the 16-bit output
  int64_t m_lastPts = -1;
  // The front time code's block began in an earlier frame: its stamp is used.
  bool m_frontStampUsed = false;
  int32_t m_lastDuration = 0;
  bool m_refusedLogged = false;
  int m_lpcmFormatByte = -1;  // the header byte of quantization, rate and channels
  bool m_lpcmMismatchLogged = false;
  bool m_open = false;
};
