#pragma once
// Delivers the sample data of a WAV file in blocks of 2048 bytes, each
// stamped with the time of its first byte.
#include <cstdint>
#include <vector>

#include "DemuxInterface.h"
#include "ReaderView.h"

class CWaveDemuxer {
 public:
  static constexpr int kBlockSize = 2048;
  static constexpr uint32_t kStreamID = 1;  // the file's one audio stream

  bool Open(STREAM_READER reader);
  void Close() {}
  int GetMaxBlockSize() const { return kBlockSize; }
  int GetBlockData(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  // Every target is a time in 100 ns (a block-index rewind to 0 works the
  // same); returns the target.
  int64_t Seek(int64_t target, int flag);
  // The fmt chunk's bytes in buffer 0 for the audio stream; null for other
  // ids.
  EXTRA_DATA* GetExtraData(uint32_t streamID) const;

 private:
  ReaderView m_reader;
  int32_t m_nByteRate = 0;
  int32_t m_nSeekUnit = 2;  // seeks land on a multiple of this many bytes
  int64_t m_llDataSize = 0;
  int64_t m_llDataStart = 0;
  int64_t m_llPosition = 0;  // bytes delivered since the data start
  std::vector<unsigned char> m_format;  // the fmt chunk as stored
};
