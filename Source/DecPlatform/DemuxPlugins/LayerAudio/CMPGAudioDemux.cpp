// The MPEG audio demuxer and its file information. The codec names ("MPEG
// Lay I Audio" ...) are the system's own texts.
#include "CMPGAudioDemux.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "AudioFileInfo.h"
#include "MpaFrameSearch.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {

// Any other code, including 0, gets the Layer III name.
const wchar_t* LayerName(uint32_t fourcc) {
  if (fourcc == FourCC("MP1A")) return L"MPEG Lay I Audio";
  if (fourcc == FourCC("MP2A")) return L"MPEG Lay II Audio";
  return L"MPEG Lay III Audio";
}

}  // namespace

MEDIA_FILE_INFO* MpaFileInfo(const ReaderView& reader) {
  if (!reader.Sized()) return nullptr;
  const int64_t length = reader.Length();
  // JudgeCrectorFile reads from the current position, and FindAFrame starts where that leaves the
  // reader, so the reader must begin at 0.
  reader.Seek(0);
  if (!JudgeCrectorFile(reader)) return nullptr;
  strAudioInfo frame{};
  const int64_t first = FindAFrame(reader, frame);
  // A positive bit rate is required because the duration below divides by it.
  if (first < 0 || frame.nBitRate <= 0) return nullptr;

  const wchar_t* name = LayerName(frame.dwFourCC);
  // Whole seconds from the average bit rate (tag bytes included), or the
  // Xing frame count at 26 ms a frame.
  const double duration = frame.bXing ? frame.dXingDuration : double(length * 8 / frame.nBitRate);
  // For a 50,000-byte file at 128,000 bit/s, the integer division above gives 400,000 / 128,000 =
  // 3 seconds, not 3.125.
  AudioFileRecord record{1, 1, frame.dwFourCC, name, name, name, name, frame.nBitRate, duration,
                         xAudioInfo{}};
  xAudioInfo& audio = record.audio;
  audio.nSampleRate = frame.nSampleRate;
  audio.nChannels = frame.nChannels;
  audio.nBitsPerSample = 16;
  // The output is counted as 16-bit samples: stereo at 44100 Hz gives 176,400 bytes a second.
  audio.nBytesPerSecond = frame.nChannels * frame.nSampleRate * 2;
  ProgramInfo* program = nullptr;
  MEDIA_FILE_INFO* info = AVInfoCreateAudio(record, &program);
  if (!info) return nullptr;
  info->nBitrate = frame.nBitRate;
  program->dDuration = duration;
  // The frame search reads ahead, so the reader is put back on the first frame for the caller.
  reader.Seek(first);
  return info;
}

bool CMPGAudioDemux::Open(const STREAM_READER& reader) {
  if (!ReaderView(reader).Measurable()) return false;
  m_reader = ReaderView(reader);
  m_reader.Seek(0);
  bool ok = false;
  if (MEDIA_FILE_INFO* info = MpaFileInfo(m_reader)) {
    m_duration = info->pPrograms[0].dDuration;
    m_bitRate = info->pPrograms[0].nBitrate;
    AVInfoRelease(info);
    ok = true;
  }
  // On success, MpaFileInfo left the reader on the first frame, which becomes the start of the
  // data.
  m_dataStart = m_reader.Pos();
  const int64_t length = m_reader.Length();
  std::vector<uint8_t> head(kBlockSize);
  const int got = m_reader.Read(head.data(), kBlockSize);
  strAudioInfo frame{};
  m_dataSize = length > m_dataStart ? length - m_dataStart : 0;
  // A Xing header is looked for only in this first block; without one, m_xing stays false and
  // seeking uses the bit rate.
  if (got > 0 && FetchInfo(head.data(), got, frame) && frame.bXing) {
    m_xing = true;
    memcpy(m_xingTable, frame.byXingTable, sizeof(m_xingTable));
    // The byte count is the file's word; it cannot reach past the file.
    if (frame.dwXingBytes > 0 && int64_t(frame.dwXingBytes) < m_dataSize)
      m_dataSize = frame.dwXingBytes;
  }
  m_reader.Seek(m_dataStart);
  // Open returns false when no file information was found, but the reader and the fields are still
  // set.
  m_pending = true;
  m_pendingTime = 0;
  return ok;
}

int CMPGAudioDemux::GetBlockData(MEDIA_BLOCK* block) {
  if (!block || !block->pBuffer || !m_reader.Usable()) return 0;
  const int count = m_reader.Read(block->pBuffer, kBlockSize);
  block->nDataEnd = count;
  block->nDataOffset = 0;
  block->nPayloadSize = count;
  block->llPTS = block->llDTS = -1;
  if (m_pending) {
    block->llPTS = block->llDTS = m_pendingTime;
    m_pending = false;
  }
  return count != 0 ? 1 : 0;
}

int64_t CMPGAudioDemux::Seek(int64_t t, int) {
  int64_t offset;
  if (!m_xing) {
    // t / kUnitsPerSecond is integer division, so only whole seconds count: 1.7 s at 128,000 bit/s
    // gives 16,000 bytes.
    offset = int64_t(double(m_bitRate) * double(t / kUnitsPerSecond) * 0.125);
  } else {
    // The table has 100 entries: targets outside the duration take its ends.
    int index = 0;
    if (m_duration > 0) {
      const double at = double(t) / kUnitsPerSecond / m_duration * 100;
      index = at <= 0 ? 0 : at >= 99 ? 99 : int(at);
    }
    // Each entry is a fraction of the data size in 256ths: in a 3 s file, a target of 1.5 s gives
    // index 50, and an entry of 128 lands halfway.
    offset = int64_t(m_xingTable[index] / 256.0 * double(m_dataSize));
  }
  if (offset < 0) offset = 0;
  if (offset > m_dataSize) offset = m_dataSize;
  m_reader.Seek(m_dataStart + offset);
  m_pending = true;
  m_pendingTime = t;
  return t;
}
