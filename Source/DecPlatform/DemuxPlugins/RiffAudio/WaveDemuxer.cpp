/*
 * Open reads the RIFF header once and keeps the byte rate, data start and size, seek unit and raw
 * fmt chunk; it must succeed before the other methods are used. GetBlockData and Seek share
 * m_llPosition, the byte offset into the sample data. That offset both stamps block times and
 * keeps reads inside the data chunk.
 */
#include "WaveDemuxer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "MediaInfo.h"
#include "TimeBase.h"
#include "WaveHeader.h"

bool CWaveDemuxer::Open(STREAM_READER reader) {
  m_reader = ReaderView(reader);
  if (!m_reader.Usable()) return false;
  WaveHeader header;
  if (ParseWaveHeader(m_reader, &header) != WaveParse::Ok) return false;
  m_nByteRate = header.nByteRate;
  m_llDataStart = header.llDataStart;
  m_llDataSize = header.llDataSize;
  m_nSeekUnit = header.nSeekUnit;
  m_format = std::move(header.format);
  m_llPosition = 0;
  // Open's result is that of positioning the reader at the first sample byte.
  return m_reader.Seek(m_llDataStart);
}

int CWaveDemuxer::GetBlockData(MEDIA_BLOCK* block, STREAM_GET_FLAG) {
  if (!block || !block->pBuffer) return 0;
  // Chunks stored after the sample data are not samples.
  const int64_t left = m_llDataSize - m_llPosition;
  if (left <= 0) return 0;
  const int want = int(std::min<int64_t>(kBlockSize, left));
  const int count = m_reader.Read(block->pBuffer, want);
  // A short read still makes a block and advances the position by count; a read of nothing ends
  // the stream.
  if (count == 0) return 0;
  block->nDataEnd = count;
  block->nDataOffset = 0;
  block->nPayloadSize = count;
  // Whole milliseconds, then 100 ns units.
  const int64_t time = m_llPosition * 1000 / m_nByteRate * 10000;
  block->llPTS = time;
  block->llDTS = time;
  m_llPosition += count;
  return 1;
}

int64_t CWaveDemuxer::Seek(int64_t target, int) {
  int64_t b = RescaleTime(target, m_nByteRate, kUnitsPerSecond);
  if (b < 0) b = 0;
  // Rounded up to the seek unit while inside the data, then clamped: a unit of 4 takes byte 10 to
  // 12, and a target past the end lands on the data size.
  if (b < m_llDataSize && b % m_nSeekUnit != 0) b += m_nSeekUnit - b % m_nSeekUnit;
  if (b > m_llDataSize) b = m_llDataSize;
  m_llPosition = b;
  m_reader.Seek(m_llDataStart + b);
  // Returns the requested time, not the time of the byte reached; the reader's seek result is not
  // checked.
  return target;
}

EXTRA_DATA* CWaveDemuxer::GetExtraData(uint32_t streamID) const {
  if (streamID != kStreamID || m_format.empty()) return nullptr;
  // A new record each time: the caller releases it.
  EXTRA_DATA* extra = AVMallocExtraData();
  if (!extra) return nullptr;
  extra->pData[0] = static_cast<unsigned char*>(AVMalloc(int(m_format.size())));
  if (!extra->pData[0]) {
    AVReleaseExtraData(extra);
    return nullptr;
  }
  memcpy(extra->pData[0], m_format.data(), m_format.size());
  extra->nSize[0] = int32_t(m_format.size());
  return extra;
}
