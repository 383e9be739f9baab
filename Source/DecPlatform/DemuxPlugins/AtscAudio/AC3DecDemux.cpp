/*
 * Serves a raw AC-3 file as equal blocks the size of its first frame. Open rewinds through Close,
 * turns read-ahead off, creates a liba52 state and lets CheckAc3Frames validate the first four
 * frames into m_format. m_format's block size and bit rate then drive the duration, each block's
 * time stamp and Seek. GetBlockData reads forward from the reader's position and numbers blocks
 * with m_blockIndex. Seek moves both the index and the reader to a block boundary. Ac3FileInfo
 * runs the same check with its own state to build a file information record.
 */
#include "AC3DecDemux.h"

#include <algorithm>
#include <cstdint>

#include "AudioFileInfo.h"
#include "PortTypes.h"

namespace {

double WholeSeconds(int64_t length, int bitRate) {
  // The integer division truncates to whole seconds. For example, 1000000 bytes at 192000 bit/s
  // gives 41, not 41.67.
  return bitRate > 0 ? double(length * 8 / bitRate) : 0.0;
}

}  // namespace

bool AC3DecDemux::Open(const STREAM_READER& reader, uint32_t, DEMUX_STYLE) {
  // A reopen starts from the closed state, whether or not it succeeds.
  Close();
  const ReaderView view(reader);
  if (!view.Measurable()) return false;
  // Off for the frame check; a file that fails it leaves it off.
  view.EnableReadAhead(0);
  m_state.reset(a52_init(1));
  if (!m_state) return false;
  m_reader = view;
  if (!Analy()) return false;
  m_duration = WholeSeconds(m_reader.Length(), m_format.bitRate);
  m_blockIndex = 0;
  // Rewinds to the first frame, and read-ahead goes back on only after the check has passed.
  m_reader.Seek(0);
  m_reader.EnableReadAhead(1);
  return true;
}

void AC3DecDemux::Close() {
  m_state.reset();
  m_reader = ReaderView();
  m_format = Ac3StreamFormat{};
  m_blockIndex = 0;
  m_duration = 0;
}

bool AC3DecDemux::Analy() { return CheckAc3Frames(m_reader, m_state.get(), &m_format); }

int64_t AC3DecDemux::FrameDuration() const {
  if (m_format.bitRate <= 0) return 0;
  // blockSize × 8 / bitRate seconds, in 100 ns units. For example, 1536 bytes at 384000 bit/s
  // gives 320 × 1000 = 320000, which is 32 ms.
  return int64_t(double(int64_t(m_format.blockSize) * 80000) / m_format.bitRate * 1000);
}

int AC3DecDemux::GetBlockData(MEDIA_BLOCK* block) {
  if (!m_reader.Usable() || !block || !block->pBuffer || m_format.blockSize <= 0) return 0;
  // Every block is blockSize bytes, and nothing is delivered when ReadFull fails.
  if (!m_reader.ReadFull(block->pBuffer, m_format.blockSize)) return 0;
  const int got = m_format.blockSize;
  block->nType = MEDIA_BLOCK_AUDIO;
  block->dwStreamID = kStreamID;
  block->nDataEnd = got;
  block->nDataOffset = 0;
  block->nPayloadSize = got;
  // For example, block 3 at 320000 per block is stamped 960000.
  block->llPTS = block->llDTS = m_blockIndex * FrameDuration();
  ++m_blockIndex;
  return 1;
}

int64_t AC3DecDemux::Seek(int64_t t, int) {
  if (t < 0 || !m_reader.Usable()) return -1;
  const int64_t d = FrameDuration();
  if (d <= 0) return -1;
  // The first block that starts at or after t: a seek to 0 is the start.
  m_blockIndex = t / d + (t % d != 0 ? 1 : 0);
  // Far past the end the block's offset and time must still be numbers.
  const int64_t limit = INT64_MAX / std::max<int64_t>(d, m_format.blockSize);
  if (m_blockIndex > limit) m_blockIndex = limit;
  // The byte offset is the index times the fixed block size, which assumes all frames share the
  // first frame's length.
  m_reader.Seek(m_blockIndex * m_format.blockSize);
  return m_blockIndex * d;
}

MEDIA_FILE_INFO* Ac3FileInfo(const ReaderView& reader) {
  if (!reader.Sized()) return nullptr;
  // Uses its own liba52 state, so no demuxer needs to be open.
  A52StatePtr state(a52_init(1));
  Ac3StreamFormat format;
  if (!state || !CheckAc3Frames(reader, state.get(), &format)) return nullptr;

  AudioFileRecord record{AC3DecDemux::kStreamID, AC3DecDemux::kStreamID, FourCC("AC3 "),
                         L"AC-3", L"AC-3 Audio", L"AC-3", L"AC-3 Audio", format.bitRate,
                         WholeSeconds(reader.Length(), format.bitRate), xAudioInfo{}};
  xAudioInfo& audio = record.audio;
  audio.nSampleRate = format.sampleRate;
  audio.nChannels = format.channels;
  audio.nBitsPerSample = 16;
  // The bytes per second are those of 16-bit PCM at the coded channel count.
  audio.nBytesPerSecond = format.channels * format.sampleRate * 2;
  MEDIA_FILE_INFO* info = AVInfoCreateAudio(record);
  if (!info) return nullptr;
  reader.Seek(0);
  return info;
}
