// Opening a Monkey's Audio file, its record, its blocks and seeking. The
// names ("APE Audio", "Monkey's Audio Format") are the system's own texts.
#include "APEDemuxer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "AudioFileInfo.h"
#include "LogClient.h"
#include "PluginTable.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {

const wchar_t kFormatName[] = L"APE Audio";
const wchar_t kFormatDesc[] = L"Monkey's Audio Format";

void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

APEDemuxer::~APEDemuxer() { Close(); }

void APEDemuxer::Close() {
  AVReleaseExtraData(m_extra);
  m_extra = nullptr;
  m_context = APEContext{};
  m_reader = ReaderView();
  m_headerRead = false;
}

int APEDemuxer::APEInit(const STREAM_READER* reader, uint32_t fourcc, DEMUX_STYLE style) {
  Close();
  const ReaderView view(reader);
  if (!view.Sized() || fourcc != FourCC("APE ")) return 0;
  m_style = style;
  m_reader = view;
  m_extra = AVMallocExtraData();
  m_nextFrame = 0;
  m_firstBlock = true;
  const ReadAheadPause pause(m_reader);
  if (!m_extra || ape_read_header(m_reader, &m_context, m_extra) != kApeHeaderOk) {
    Close();
    return 0;
  }
  m_headerRead = true;
  return 1;
}

int APEDemuxer::GetMaxBlockSize() const {
  if (!m_headerRead) return -1;
  int32_t largest = 0;
  for (const APEFrameInfo& f : m_context.pFrames) largest = std::max(largest, f.nBytes);
  return largest + kBlockHeadBytes;
}

int APEDemuxer::GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG) {
  if (!m_headerRead || !block || !block->pBuffer) return 0;
  if (m_nextFrame >= int(m_context.pFrames.size())) return 0;
  const APEFrameInfo& f = m_context.pFrames[size_t(m_nextFrame)];
  const bool last = m_nextFrame + 1 == int(m_context.pFrames.size());
  unsigned char* out = block->pBuffer;
  PutU32(out, uint32_t(f.nBlocks));
  PutU32(out + 4, uint32_t(f.nSkip));
  const int got = m_reader.ReadUpToAt(f.llPos, out + kBlockHeadBytes, f.nBytes);
  // Only the last frame's rounding to whole words may reach past the end
  // of the file; those bytes are zeros.
  if (got < f.nBytes) {
    if (!last || got < f.nBytes - 3) {
      LogEx(L"APE: frame %d at %lld is cut short (%d of %d bytes); delivery ends.", m_nextFrame,
            (long long)f.llPos, got, f.nBytes);
      return 0;
    }
    memset(out + kBlockHeadBytes + got, 0, size_t(f.nBytes - got));
  }
  block->nType = MEDIA_BLOCK_AUDIO;
  block->dwStreamID = kStreamID;
  block->dwFourCC = FourCC("APE ");
  block->llPTS = block->llDTS = m_firstBlock ? f.llPts : kNoTime;
  m_firstBlock = false;
  block->nDataOffset = 0;
  block->nDataEnd = f.nBytes + kBlockHeadBytes;
  block->nPayloadSize = block->nDataEnd;
  block->dwFlags = MEDIA_BLOCK_KEYFRAME;
  ++m_nextFrame;
  m_context.nCurrentFrame = m_nextFrame;
  return 1;
}

int64_t APEDemuxer::Seek(int64_t time, int, uint32_t) {
  if (!m_headerRead) return 0;
  const std::vector<APEFrameInfo>& frames = m_context.pFrames;
  size_t chosen = frames.size() - 1;
  if (time < frames.back().llPts) {
    // The earlier frame wins at a boundary; a time before the first frame
    // gives the first.
    chosen = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      if (frames[i].llPts <= time && frames[i + 1].llPts >= time) {
        chosen = i;
        break;
      }
    }
  }
  m_nextFrame = int(chosen);
  m_context.nCurrentFrame = m_nextFrame;
  m_firstBlock = true;
  return frames[chosen].llPts;
}

EXTRA_DATA* APEDemuxer::GetExtraData(uint32_t) const {
  if (!m_headerRead) return nullptr;
  EXTRA_DATA* extra = AVMallocExtraData();
  unsigned char* data = static_cast<unsigned char*>(AVMalloc(kApeConfigBytes));
  if (!extra || !data) {
    AVFree(data);
    AVReleaseExtraData(extra);
    return nullptr;
  }
  uint8_t config[kApeConfigBytes];
  ApeConfigBytes(m_context, config);
  memcpy(data, config, sizeof config);
  extra->pData[0] = data;
  extra->nSize[0] = kApeConfigBytes;
  return extra;
}

MEDIA_FILE_INFO* ApeFileInfo(const STREAM_READER& reader) {
  const ReaderView view(reader);
  if (!view.Sized()) return nullptr;
  APEContext c;
  const int parsed = ape_read_header(view, &c, nullptr);
  view.Seek(0);
  if (parsed != kApeHeaderOk) return nullptr;

  // The samples the header counts, not whole frames: the last frame is
  // shorter than the others.
  const double duration = double(c.nTotalSamples) / double(c.nSampleRate);
  const double bits = duration > 0 ? double(c.nAudioDataBytes) * 8 / duration : 0;
  const int32_t bitRate = bits < double(INT32_MAX) ? int32_t(bits) : INT32_MAX;

  AudioFileRecord record{1, APEDemuxer::kStreamID, FourCC("APE "), kFormatName, kFormatDesc,
                         kFormatName, kFormatDesc, bitRate, duration, xAudioInfo{}};
  record.audio.nBitsPerSample = c.nBitsPerSample;
  record.audio.nSampleRate = int32_t(std::min<uint32_t>(c.nSampleRate, INT32_MAX));
  record.audio.nChannels = c.nChannels;
  ProgramInfo* program = nullptr;
  MEDIA_FILE_INFO* info = AVInfoCreateAudio(record, &program);
  if (!info) return nullptr;
  program->dDuration = duration;
  return info;
}
