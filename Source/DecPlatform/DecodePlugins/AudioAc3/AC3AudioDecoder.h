#pragma once
// AC-3 elementary bytes in, one frame of 16-bit stereo PCM per AC-3 sync
// frame out. Bytes arrive in blocks with time stamps (the byte buffer); they
// are staged in a flat buffer where liba52 finds and decodes whole frames.
#include <cstdint>
#include <memory>
#include <vector>

#include "A52State.h"
#include "DecoderHub/MediaFrame.h"
#include "Programs/MediaInfo.h"
#include "TimeCodeBufferStream.h"

class AC3AudioDecoder {
 public:
  static constexpr int kStagingSize = 51200;
  static constexpr int kSampleBufferSize = 51200;
  // One sync frame: 6 blocks of 256 stereo 16-bit pairs.
  static constexpr int kFrameBytes = 6 * 256 * 4;

  AC3AudioDecoder();
  virtual ~AC3AudioDecoder();
  AC3AudioDecoder(const AC3AudioDecoder&) = delete;
  AC3AudioDecoder& operator=(const AC3AudioDecoder&) = delete;

  // 0 on success, 1 when liba52 cannot make its state.
  int Open(const StreamInfo* stream);
  void Close();
  // Drops every byte and time stamp (after a seek).
  void clear_buffer();
  // 0, or -1 when not open; a zero length stores nothing.
  int PutData(const unsigned char* data, int length, int64_t pts);
  // The next decoded frame, or null when more input is needed.
  MEDIA_FRAME* GetNextSamples();

  // Bytes staged and not yet decoded (for tests).
  int StagedBytes() const { return m_write - m_read; }
  const TimeCodeBufferStream& Buffer() const { return *m_buffer; }

 private:
  // >= 0: bytes skipped before the decoded frame; -1 fewer than 7 bytes,
  // -2 no sync frame, -3 frame not complete.
  int decode_a52(unsigned char* data, int length, unsigned char* out, int& outSize);
  void KeepTail(int from);

  A52StatePtr m_state;
  std::vector<unsigned char> m_staging;  // kStagingSize + liba52's read margin
  int m_read = 0;
  int m_write = 0;
  int m_flags = 0;
  int m_minHeader = kA52HeaderSize;
  std::unique_ptr<TimeCodeBufferStream> m_buffer;
  MEDIA_FRAME m_frame{};
  std::vector<unsigned char> m_samples;
  int64_t m_currentPts = -1;
  int64_t m_lastPts = -1;
  int32_t m_lastDuration = 0;
  int m_consumed = 0;
  int m_frameRate = 0;  // sample rate of the last decoded frame
  bool m_rejectLogged = false;
  bool m_open = false;
};
