#pragma once
// Raw AAC files, ADTS (a header before every frame) or ADIF (one header at
// the start): every frame of the file is indexed at open, one frame is
// delivered per block, and a seek moves to a proportion of the frames.
#include <cstdint>
#include <vector>

#include "DemuxInterface.h"
#include "ReaderView.h"

struct AACFrameIndex {
  int64_t position;    // of the frame's header
  int64_t headerSize;  // 7 or 9 for ADTS, 0 for ADIF
  int64_t frameSize;   // header included
};

class AACDemuxer {
 public:
  static constexpr int kMaxBlockSize = 131072;
  static constexpr int kScanSize = 16384;
  enum Kind { kUnknown = 0, kAdts = 1, kAdif = 2 };

  AACDemuxer() = default;
  virtual ~AACDemuxer();
  AACDemuxer(const AACDemuxer&) = delete;
  AACDemuxer& operator=(const AACDemuxer&) = delete;

  bool Open(const STREAM_READER* reader, uint32_t fourcc, DEMUX_STYLE style);
  void Close();
  void BuildFrameIndex();
  int GetMaxBlockSize() const { return m_maxBlockSize; }
  int GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  int64_t Seek(int64_t time, int flags, uint32_t streamID);
  EXTRA_DATA* GetExtraData(uint32_t streamID) const;
  const MEDIA_FILE_INFO* GetFileInfo() const { return m_info; }

  const std::vector<AACFrameIndex>& Frames() const { return m_frames; }
  int Kind() const { return m_kind; }
  int SampleRate() const { return m_sampleRate; }
  int64_t Duration() const { return m_duration; }
  int64_t CurrentFrame() const { return m_currentFrame; }
  const uint8_t* AudioSpecificConfig() const { return m_config; }

 private:
  bool Recognise(const uint8_t* head, int n, bool fullScan, int* channels);
  bool Describe(int channels);
  // False when the index cannot grow.
  bool AddFrame(int64_t position, int64_t headerSize, int64_t frameSize);
  int64_t FrameTime(int64_t frame) const;

  ReaderView m_reader;
  MEDIA_FILE_INFO* m_info = nullptr;
  DEMUX_STYLE m_style = 0;
  int m_maxBlockSize = 0;
  int64_t m_duration = 0;
  int64_t m_currentFrame = 0;
  int m_sampleRate = 0;
  uint8_t m_config[2] = {};
  std::vector<AACFrameIndex> m_frames;
  int m_kind = kUnknown;
};

// The media-information entry: the record of a named stream, or null. The
// caller owns the copy.
MEDIA_FILE_INFO* AacFileInfo(const STREAM_READER& reader);
