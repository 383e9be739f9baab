// Opening a raw AAC file, its record, its blocks and seeking. The names
// ("AAC File", "AAC Audio") are the system's own texts.
#include "AACDemuxer.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "AacHeaders.h"
#include "LogClient.h"
#include "PluginTable.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {

constexpr int64_t kUnitsPerFrame = 1024 * kUnitsPerSecond;  // times the sample rate
const wchar_t kFormatName[] = L"AAC File";
const wchar_t kCodecName[] = L"AAC Audio";

bool HasAacExtension(const wchar_t* name) {
  if (!name) return false;
  const wchar_t* dot = wcsrchr(name, L'.');
  return dot && wcscasecmp(dot, L".aac") == 0;
}

}  // namespace

AACDemuxer::~AACDemuxer() { Close(); }

void AACDemuxer::Close() {
  m_reader = ReaderView();
  AVInfoRelease(m_info);
  m_info = nullptr;
}

int64_t AACDemuxer::FrameTime(int64_t frame) const {
  return RescaleTime(frame, kUnitsPerFrame, m_sampleRate);
}

bool AACDemuxer::Open(const STREAM_READER* reader, uint32_t fourcc, DEMUX_STYLE style) {
  if (!reader) return false;
  Close();
  if (fourcc != FourCC("AAC ")) return false;
  const ReaderView view(reader);
  if (!view.Sized()) return false;
  m_reader = view;
  m_style = style;
  m_maxBlockSize = kMaxBlockSize;
  m_currentFrame = 0;
  m_sampleRate = 0;
  m_kind = kUnknown;

  std::vector<uint8_t> head(kScanSize);
  const int n = m_reader.ReadUpToAt(0, head.data(), kScanSize);
  int channels = 0;
  if (!Recognise(head.data(), n, HasAacExtension(m_reader.FileName()), &channels)) return false;
  BuildFrameIndex();
  m_duration = RescaleTime(int64_t(m_frames.size()), kUnitsPerFrame, m_sampleRate);
  if (!Describe(channels)) return false;
  m_reader.Seek(0);
  return true;
}

// The first offset (only 0 without the full scan) where a chained ADTS
// frame or an ADIF header starts decides the kind.
bool AACDemuxer::Recognise(const uint8_t* head, int n, bool fullScan, int* channels) {
  for (int i = 0; i <= n - 9; ++i) {
    const uint8_t* p = head + i;
    if (IsAdtsSync(p)) {
      BitReader bits(p, size_t(n - i));
      adts_header h;
      if (adts_frame(&h, bits) == 0 && h.layer == 0 && h.sf_index <= 11 &&
          // A length below the header would make a negative payload.
          h.aac_frame_length >= uint32_t(h.HeaderSize()) &&
          i + int64_t(h.aac_frame_length) + 2 <= n &&
          IsAdtsSync(p + h.aac_frame_length)) {
        m_kind = kAdts;
        m_sampleRate = AacSampleRate(h.sf_index);
        *channels = h.channel_configuration < 7 ? int(h.channel_configuration) : 2;
        BuildAudioSpecificConfig(h.profile + 1, h.sf_index, h.channel_configuration, m_config);
        return true;
      }
    } else if (std::memcmp(p, "ADIF", 4) == 0) {
      BitReader bits(p, size_t(n - i));
      std::unique_ptr<adif_header> h(new (std::nothrow) adif_header);
      if (h && get_adif_header(h.get(), bits) == 0 && h->pce[0].sf_index <= 11) {
        const program_config& pce = h->pce[0];
        m_kind = kAdif;
        m_sampleRate = AacSampleRate(pce.sf_index);
        *channels = int(pce.channels);
        BuildAudioSpecificConfig(pce.object_type + 1, pce.sf_index, pce.channels, m_config);
        return true;
      }
    }
    if (!fullScan) break;
  }
  return false;
}

bool AACDemuxer::Describe(int channels) {
  m_info = AVInfoCreate();
  if (!m_info) return false;
  const uint32_t fourcc = FourCC("AAC ");
  m_info->dwFourCC = fourcc;
  plugintable::CopyName(m_info->szFormatName, kFormatName);
  plugintable::CopyName(m_info->szFormatDesc, kFormatName);
  ProgramInfo* program = AVInfoAddProgram(m_info, 1, 1);
  StreamInfo* stream = program ? AVInfoAddStream(program, AV_STREAM_TYPE_AUDIO, 0, fourcc) : nullptr;
  if (!stream) return false;
  const double seconds = double(m_duration) / double(kUnitsPerSecond);
  m_info->dDuration = program->dDuration = seconds;
  stream->dDuration = stream->audioInfo.dDuration = seconds;
  stream->audioInfo.nSampleRate = m_sampleRate;
  stream->audioInfo.nChannels = channels;
  stream->audioInfo.nBitsPerSample = 16;
  const double bitRate = seconds > 0 ? double(m_reader.Length()) * 8 / seconds + 0.5 : 0;
  stream->nBitrate = bitRate < double(INT_MAX) ? int32_t(bitRate) : INT_MAX;
  stream->audioInfo.nBytesPerSecond = stream->nBitrate / 8;
  plugintable::CopyName(stream->szCodecName, kCodecName);
  plugintable::CopyName(stream->szCodecDesc, kCodecName);
  return true;
}

int AACDemuxer::GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG) {
  if (!block || !block->pBuffer) return 0;
  for (; m_currentFrame < int64_t(m_frames.size()); ++m_currentFrame) {
    const AACFrameIndex& frame = m_frames[size_t(m_currentFrame)];
    if (frame.frameSize > m_maxBlockSize) {
      LogEx(L"AACDemuxer: frame %lld at %lld has %lld bytes, more than a block holds; left out.",
            (long long)m_currentFrame, (long long)frame.position, (long long)frame.frameSize);
      continue;
    }
    const int got = m_reader.ReadUpToAt(frame.position, block->pBuffer, int(frame.frameSize));
    block->nDataEnd = got;
    block->nDataOffset = got < frame.headerSize ? got : int32_t(frame.headerSize);
    block->nPayloadSize = block->nDataEnd - block->nDataOffset;
    block->llPTS = block->llDTS = FrameTime(m_currentFrame);
    ++m_currentFrame;
    return 1;
  }
  return 0;
}

int64_t AACDemuxer::Seek(int64_t time, int, uint32_t) {
  if (m_duration <= 0) return 0;
  const ReadAheadPause pause(m_reader);
  if (time > m_duration) time = m_duration;
  if (time < 0) time = 0;
  if (!m_frames.empty()) m_currentFrame = RescaleTime(int64_t(m_frames.size()), time, m_duration);
  return time;
}

EXTRA_DATA* AACDemuxer::GetExtraData(uint32_t) const {
  EXTRA_DATA* extra = AVMallocExtraData();
  if (!extra) return nullptr;
  unsigned char* config = static_cast<unsigned char*>(AVMalloc(2));
  if (!config) {
    AVReleaseExtraData(extra);
    return nullptr;
  }
  config[0] = m_config[0];
  config[1] = m_config[1];
  extra->pData[0] = config;
  extra->nSize[0] = 2;
  return extra;
}

MEDIA_FILE_INFO* AacFileInfo(const STREAM_READER& reader) {
  if (!ReaderView(reader).FileName()) return nullptr;
  std::unique_ptr<AACDemuxer> demux(new (std::nothrow) AACDemuxer);
  if (!demux || !demux->Open(&reader, FourCC("AAC "), 0) || !demux->GetFileInfo()) return nullptr;
  return AVInfoClone(demux->GetFileInfo());
}
