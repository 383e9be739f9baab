#pragma once
// Hands out an MPEG audio file from its first frame on in raw chunks; the
// decoder finds the frames. Only the first chunk after opening or seeking
// carries a time stamp.
#include <cstdint>

#include "DemuxInterface.h"
#include "ReaderView.h"
#include "MpaHeader.h"

class CMPGAudioDemux {
 public:
  static constexpr int kBlockSize = 20480;

  bool Open(const STREAM_READER& reader);
  void Close() {}
  int GetMaxBlockSize() const { return kBlockSize; }
  int GetBlockData(MEDIA_BLOCK* block);
  int64_t Seek(int64_t t, int flags);

  int64_t DataStart() const { return m_dataStart; }
  int64_t DataSize() const { return m_dataSize; }
  bool HasXing() const { return m_xing; }

 private:
  ReaderView m_reader;
  int32_t m_bitRate = 0;
  double m_duration = 0;
  int64_t m_dataStart = 0;
  int64_t m_dataSize = 0;
  bool m_xing = false;
  uint8_t m_xingTable[100] = {};
  bool m_pending = false;
  int64_t m_pendingTime = 0;
};

// The file information of an MPEG audio file, or null; the reader is left
// at the first frame.
MEDIA_FILE_INFO* MpaFileInfo(const ReaderView& reader);
