#pragma once
// Delivers a raw AC-3 file in blocks of the first frame's length, each
// stamped with its index times the frame duration. The names (`Analy`
// included) are the system's own and stay as they are.
#include <cstdint>

#include "Ac3FrameCheck.h"
#include "DemuxInterface.h"

class AC3DecDemux {
 public:
  static constexpr uint32_t kStreamID = 128;

  AC3DecDemux() = default;
  ~AC3DecDemux() { Close(); }
  AC3DecDemux(const AC3DecDemux&) = delete;
  AC3DecDemux& operator=(const AC3DecDemux&) = delete;

  bool Open(const STREAM_READER& reader, uint32_t fourcc, DEMUX_STYLE style);
  void Close();
  int GetMaxBlockSize() const { return m_format.blockSize; }
  int GetBlockData(MEDIA_BLOCK* block);
  // The time of the block reached, -1 for a negative target.
  int64_t Seek(int64_t t, int flags);

  // 100 ns per block.
  int64_t FrameDuration() const;
  const Ac3StreamFormat& Format() const { return m_format; }

 private:
  bool Analy();

  ReaderView m_reader;  // not Usable while closed
  Ac3StreamFormat m_format;
  A52StatePtr m_state;
  int64_t m_blockIndex = 0;
  double m_duration = 0;
};

// The file information record of a raw AC-3 file, or null.
MEDIA_FILE_INFO* Ac3FileInfo(const ReaderView& reader);
