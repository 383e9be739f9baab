/*
 * CAVIDemux adapts CAVIReader to the demux block interface. Open parses the file with read-ahead
 * paused, then derives the largest block, the video frame duration and the audio bit rate.
 * GetBlock selects the requested stream whenever the stream ID changes. It then delivers video
 * frame by frame by index, audio by byte position, or audio by index chunk when the MP3 is VBR.
 * m_pos is shared: a frame index for video, a byte offset for audio. Seek returns the time
 * unchanged until the first GetBlock has chosen a stream, and the first block's type decides
 * whether seeks follow video or audio.
 */
#include "AviDemux.h"

#include <algorithm>
#include <cmath>

#include "LogClient.h"
#include "TimeBase.h"

bool CAVIDemux::Open(const STREAM_READER& reader) {
  // Closing first clears any earlier file, so a failed reopen leaves nothing half-set.
  Close();
  m_reader = ReaderView(reader);
  if (!m_reader.Usable()) return false;
  bool ok = false;
  {
    // Read-ahead stays off while the header is parsed. It is turned back on at 792 whether or not
    // the parse succeeded.
    ReadAheadPause pause(m_reader);
    m_avi = std::make_unique<CAVIReader>();
    ok = m_avi->Open(reader);
    if (ok) {
      m_maxBlock = std::max(m_avi->vid_GetMaxSampleSize(), m_avi->aud_GetMaxBlockSize());
      // Blocks are handed out with int sizes, so the largest block must be positive and fit in
      // int32.
      ok = m_maxBlock > 0 && m_maxBlock <= uint32_t(INT32_MAX);
    }
  }
  m_reader.EnableReadAhead(1);
  if (!ok) {
    m_avi.reset();
    m_maxBlock = 0;
    return false;
  }
  const double rate = m_avi->vid_GetFrameRate();
  // -1 marks a missing or non-finite frame rate; video blocks then carry kNoTime.
  m_frameDuration = rate > 0 && std::isfinite(rate) ? kUnitsPerSecond / rate : -1.0;
  // Rounded, not truncated: the kbit/s are a float, and 352.8 must give
  // 352800 bit/s, not 352799.
  // Block formats (ADPCM) are timed by their blocks: their stored byte rate
  // may be a nominal figure.
  const AviWaveFormat* wave = m_avi->aud_GetWaveFormat();
  const bool blocks = wave && wave->wFormatTag != 1 &&
                      m_avi->aud_GetCodedByteRate() != double(m_avi->aud_GetBytePerSecond());
  const double bits = blocks ? std::round(m_avi->aud_GetCodedByteRate() * 8)
                             : std::round(double(m_avi->aud_GetBitRate()) * 1000);
  // The bit rate is clamped to uint32: NaN or a negative value gives 0, and anything at or above
  // 2^32 gives 0xFFFFFFFF.
  m_audioBitRate = !std::isfinite(bits) || bits < 0 ? 0
                   : bits >= 4294967296.0       ? 0xFFFFFFFFu
                                                : uint32_t(bits);
  m_mp3Vbr = m_avi->aud_bMP3VBR();
  m_vbrChunkDuration = m_avi->aud_GetMP3VBRBlockDuration() * kUnitsPerSecond;
  m_pos = 0;
  m_curStream = 0xFFFFFFFFu;
  m_firstType = 0;
  m_vbrChunk = 0;
  return true;
}

void CAVIDemux::Close() {
  m_avi.reset();
  m_reader = ReaderView();
  m_pos = 0;
  m_frameDuration = 0;
  m_firstType = 0;
  m_curStream = 0xFFFFFFFFu;
  m_maxBlock = 0;
}

int CAVIDemux::GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG) {
  if (!m_avi || !block || !block->pBuffer) return 0;
  // The type of the first block ever asked for decides which path Seek takes.
  if (!m_firstType) m_firstType = block->nType;
  const bool video = block->nType == MEDIA_BLOCK_VIDEO;
  // 0xFFFFFFFF means no stream has been selected yet, so the first call always selects one.
  if (block->dwStreamID != m_curStream || m_curStream == 0xFFFFFFFFu) {
    const bool selected = video ? m_avi->vid_SelectStream(block->dwStreamID)
                                : m_avi->aud_SelectStream(block->dwStreamID);
    if (!selected) return 0;
    m_curStream = block->dwStreamID;
  }
  return video ? VideoBlock(block) : AudioBlock(block);
}

int CAVIDemux::VideoBlock(MEDIA_BLOCK* block) {
  const CIndexList* list = m_avi->VideoIndex();
  if (!list) return 0;
  // Dropped frames (empty chunks) are passed over; the count of index
  // entries bounds the walk whatever the header claims.
  const uint64_t frames = std::min<uint64_t>(m_avi->vid_GetLength(), list->Count());
  int got = 0;
  for (;;) {
    if (m_pos >= frames) return 0;
    // m_pos is the next frame index. Reads that return nothing are skipped by advancing past them.
    got = m_avi->ReadVideoSample(uint32_t(m_pos), block->pBuffer, m_maxBlock);
    ++m_pos;
    if (got > 0) break;
  }
  block->nDataEnd = got;
  block->nDataOffset = 0;
  // The stamp uses the index of the frame just read, which is why m_pos - 1.
  const int64_t pts = m_frameDuration > 0 ? int64_t(double(m_pos - 1) * m_frameDuration) : kNoTime;
  block->llPTS = block->llDTS = pts;
  return 1;
}

int CAVIDemux::AudioBlock(MEDIA_BLOCK* block) {
  int got = 0;
  int64_t pts = kNoTime;
  if (m_mp3Vbr) {
    // For VBR MP3 each index chunk is one block, stamped by its chunk number times the chunk
    // duration.
    got = m_avi->ReadAudioDataByIndex(int64_t(m_vbrChunk), block->pBuffer, m_maxBlock);
    ++m_vbrChunk;
    pts = int64_t(double(m_vbrChunk - 1) * m_vbrChunkDuration);
  } else {
    got = m_avi->ReadAudioData(int64_t(m_pos), block->pBuffer, m_maxBlock);
    // No byte rate, no time stamp.
    pts = RescaleTime(int64_t(m_pos), kUnitsPerSecond, m_audioBitRate / 8);
  }
  if (got <= 0) return 0;
  block->nDataEnd = got;
  block->nDataOffset = 0;
  block->llPTS = block->llDTS = pts;
  // Audio m_pos advances by the bytes delivered, so the next stamp follows from the total bytes
  // read.
  m_pos += uint64_t(got);
  return 1;
}

int64_t CAVIDemux::Seek(int64_t time, int, uint32_t) {
  if (!m_avi || m_curStream == 0xFFFFFFFFu) return time;
  // Read-ahead is paused during the seek and restored only if it was on before.
  const int previous = m_reader.EnableReadAhead(0);
  const int64_t reached = m_firstType == MEDIA_BLOCK_VIDEO ? SeekVideo(time) : SeekAudio(time);
  if (previous) m_reader.EnableReadAhead(1);
  return reached;
}

int64_t CAVIDemux::SeekVideo(int64_t time) {
  const CIndexList* list = m_avi->VideoIndex();
  if (m_frameDuration <= 0 || !list || !list->Count()) {
    m_pos = 0;
    return 0;
  }
  // Rounds to the nearest frame and clamps below 0; the next line caps it at the last index entry.
  const double wanted = std::max(0.0, std::floor(double(time) / m_frameDuration + 0.5));
  uint64_t frame = uint64_t(std::min(wanted, double(list->Count() - 1)));
  while (frame > 0 && !m_avi->IsKeyFrame(uint32_t(frame))) --frame;
  m_pos = frame;
  return int64_t(double(frame) * m_frameDuration);
}

int64_t CAVIDemux::SeekAudio(int64_t time) {
  const CIndexList* list = m_avi->AudioIndex();
  if (!list) {
    m_pos = 0;
    return 0;
  }
  if (m_mp3Vbr) {
    // The chunk is held to the index before it is kept: a seek past the end
    // lands on the last chunk, and the time stamps stay in range.
    const double wanted = m_vbrChunkDuration > 0 ? double(time) / m_vbrChunkDuration + 0.5 : 0;
    const uint64_t count = list->Count();
    uint64_t chunk = wanted > 0 ? uint64_t(std::min(wanted, 1e18)) : 0;
    if (count == 0) {
      m_vbrChunk = 0;
      m_pos = 0;
      return 0;
    }
    const bool past = chunk >= count;
    if (past) chunk = count - 1;
    m_vbrChunk = chunk;
    uint64_t sum = 0;
    // The byte position of a chunk is the sum of the sizes of all chunks before it.
    for (size_t i = 0; i < chunk; ++i) sum += (*list)[i].dwSize;
    m_pos = sum;
    return past ? int64_t(double(chunk) * m_vbrChunkDuration) : time;
  }
  const uint32_t byteRate = m_audioBitRate / 8;
  if (!byteRate) {
    m_pos = 0;
    return 0;
  }
  int64_t pos = RescaleTime(std::max<int64_t>(0, time), byteRate, kUnitsPerSecond);
  const AviWaveFormat* format = m_avi->aud_GetWaveFormat();
  if (format && format->wFormatTag == 1) {
    // PCM positions are forced even.
    pos &= ~int64_t(1);
  } else {
    // Other formats land on the start of an index chunk at or before pos. For example, with
    // 512-byte chunks and pos 1300, the sum reaches 1536, overshoots, and drops back to 1024.
    uint64_t sum = 0;
    size_t i = 0;
    while (i < list->Count() && sum < uint64_t(pos)) sum += (*list)[i++].dwSize;
    if (sum > uint64_t(pos)) sum -= (*list)[i - 1].dwSize;
    pos = int64_t(sum);
  }
  m_pos = uint64_t(pos);
  // Returns the requested time, not the time of the byte actually reached.
  return time;
}

EXTRA_DATA* CAVIDemux::GetExtraData(uint32_t streamID) {
  if (!m_avi) return nullptr;
  // The served stream is remembered so it can be reselected after the lookup, which needs
  // vid_SelectStream.
  const int serving = m_avi->vid_GetID();
  if (!m_avi->vid_SelectStream(streamID)) return nullptr;
  EXTRA_DATA* extra = ReadExtraData(streamID);
  // The blocks in delivery keep coming from the stream they came from.
  if (serving >= 0 && uint32_t(serving) != streamID) m_avi->vid_SelectStream(uint32_t(serving));
  return extra;
}

EXTRA_DATA* CAVIDemux::ReadExtraData(uint32_t streamID) {
  const strExtraData* record = nullptr;
  for (const strExtraData& e : m_avi->FetchExtraDataInfo())
    if (!record && e.dwStream == streamID) record = &e;
  if (!record) return nullptr;
  EXTRA_DATA* extra = nullptr;
  {
    ReadAheadPause pause(m_reader);
    extra = AVMallocExtraData();
    unsigned char* buffer =
        extra ? static_cast<unsigned char*>(AVMalloc(int(std::max<uint32_t>(record->dwSize, 1))))
              : nullptr;
    if (!buffer) {
      AVReleaseExtraData(extra);
      extra = nullptr;
    } else {
      // The reader position is saved before the read and restored after it, so block delivery
      // resumes where it was.
      const int64_t back = m_reader.Pos();
      extra->pData[0] = buffer;
      extra->nSize[0] = m_reader.ReadUpToAt(record->dwPos, buffer, int(record->dwSize));
      if (back >= 0) m_reader.Seek(back);
    }
  }
  m_reader.EnableReadAhead(1);
  return extra;
}
