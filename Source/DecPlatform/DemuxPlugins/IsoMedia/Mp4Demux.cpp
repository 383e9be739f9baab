// Fixed lines: the log line for a refused container FourCC is the system's own.
#include "Mp4Demux.h"

#include <algorithm>
#include <cstring>

#include "IsoCodecTags.h"
#include "LogClient.h"
#include "MediaInfo.h"
#include "Mp4Boxes.h"
#include "Mp4FileInfo.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {

// This block size is used when no track states a maximum sample size.
constexpr int32_t kDefaultBlockSize = 2097152;
constexpr MP4_FILE_MODE kSupportedModes[] = {MP4_MODE_MP4, MP4_MODE_3GP, MP4_MODE_3G2, MP4_MODE_PSP,
                                            MP4_MODE_MOV};

}  // namespace

// FourCC 0 is never supported; others must equal the container FourCC of one of the listed modes.
bool Mp4Demux::IsSupportedFormat(uint32_t fourcc) {
  if (fourcc == 0) return false;
  for (MP4_FILE_MODE mode : kSupportedModes)
    if (GetFileModeInfo(mode)->dwFourCC == fourcc) return true;
  return false;
}

bool Mp4Demux::Open(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style) {
  if (!IsSupportedFormat(fourcc)) {
    // The FourCC's bytes, lowest first, become the log text.
    const wchar_t text[5] = {wchar_t(fourcc & 0xFF), wchar_t((fourcc >> 8) & 0xFF),
                             wchar_t((fourcc >> 16) & 0xFF), wchar_t(fourcc >> 24), 0};
    LogEx(L"Mp4Demux::Not supported file format[%ls]", text);
    return false;
  }
  return Init(reader, style) && ReadyToDemux();
}

// Init clears any earlier state first and needs a sized reader that seeks to 0.
bool Mp4Demux::Init(STREAM_READER reader, DEMUX_STYLE) {
  Uninit();
  m_reader = ReaderView(reader);
  if (!m_reader.Sized() || !m_reader.Seek(0)) return false;
  m_length = m_reader.Length();
  m_opened = Mp4WalkFile(m_reader, &m_context, &m_moov);
  return m_opened;
}

bool Mp4Demux::ReadyToDemux() {
  if (!m_opened) return false;
  // The movie prepares its sample-at-a-time reading against the file length.
  m_moov.ReadyToDemux(m_length);
  m_ready = true;
  return true;
}

void Mp4Demux::Uninit() {
  m_context = Mp4Context();
  m_moov = BoxMOOV();
  m_sample = {};
  m_length = 0;
  m_opened = m_ready = false;
}

int32_t Mp4Demux::GetMaxBlockSize() const {
  int64_t largest = 0;
  for (const auto& t : m_context.arTracks) largest = std::max<int64_t>(largest, t->nMaxSampleSize);
  // No sample is larger than the file that holds it.
  largest = std::min(largest, m_length);
  // A nonzero largest size, cut to the file length, is used; otherwise the default applies.
  return largest > 0 ? int32_t(largest) : kDefaultBlockSize;
}

int Mp4Demux::Deliver(MEDIA_BLOCK* block, int64_t offset, int32_t length) {
  if (!block->pBuffer || length < 0) return 0;
  const int32_t want = std::min(length, GetMaxBlockSize());
  // A short read gives a short block.
  block->nDataEnd = m_reader.ReadUpToAt(offset, block->pBuffer, want);
  return 1;
}

int Mp4Demux::GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  if (!m_ready || !block) return 0;
  block->nDataEnd = 0;
  block->nDataOffset = 0;
  // Sound read by stream takes the chunk-block path and builds its tables on first use. Everything
  // else takes the sample-at-a-time path.
  if (flag == STREAM_GET_STREAM && block->nType == MEDIA_BLOCK_AUDIO) {
    Mp4Context::TRACK* track = m_context.GetTrack(int32_t(block->dwStreamID));
    if (!track || !track->Demuxable()) return 0;
    track->Init();
    int64_t pts = 0, offset = 0;
    int32_t length = 0;
    if (!track->GetBlock(&pts, GetMaxBlockSize(), m_length, &offset, &length)) return 0;
    block->llPTS = block->llDTS = pts;
    return Deliver(block, offset, length);
  }
  // By-stream reads take the next sample of that track. Otherwise the next sample of any track is
  // taken, and its ID is written back into the block.
  const int got = flag == STREAM_GET_STREAM
                      ? m_moov.GetNextSampleInfo(&m_sample, int32_t(block->dwStreamID))
                      : m_moov.GetNextSampleInfo(&m_sample);
  if (!got) return 0;
  if (flag != STREAM_GET_STREAM) block->dwStreamID = uint32_t(m_sample.nTrackID);
  block->nType = m_sample.bIsVideo ? MEDIA_BLOCK_VIDEO : MEDIA_BLOCK_AUDIO;
  block->dwFourCC = Mp4OutputFourCC(m_sample.dwFourCC, m_sample.bIsVideo != 0);
  // Times are converted from the track's clock to 100 ns units.
  block->llPTS = block->llDTS = ClockTo100ns(m_sample.llTime, m_sample.nTimescale);
  return Deliver(block, m_sample.llOffset, m_sample.nSize);
}

int64_t Mp4Demux::Seek(int64_t time, int32_t, uint32_t streamID) {
  Mp4Context::TRACK* track = m_context.GetTrack(int32_t(streamID));
  if (!track) return -1;
  // Block-index seeks are taken as times; before the start is the start.
  time = std::max<int64_t>(0, time);
  // Sound tracks seek their block path; other tracks seek through the movie. Both give -1 when
  // they cannot seek.
  if (track->IsSound()) return track->Demuxable() ? track->Seek(time) : -1;
  return m_ready ? m_moov.Seek(time, int32_t(streamID)) : -1;
}

EXTRA_DATA* Mp4Demux::GetExtraData(uint32_t streamID) const {
  const Mp4Context::TRACK* track = m_opened ? m_context.GetTrack(int32_t(streamID)) : nullptr;
  if (!track) return nullptr;
  EXTRA_DATA* extra = AVMallocExtraData();
  if (!extra) return nullptr;
  // Slots are copied in order up to the first empty one. A failed allocation stops the copy and
  // returns what was filled so far.
  for (int slot = 0; slot < 4 && !track->pExtra[slot].empty(); ++slot) {
    const std::vector<uint8_t>& bytes = track->pExtra[slot];
    extra->pData[slot] = static_cast<unsigned char*>(AVMalloc(int(bytes.size())));
    if (!extra->pData[slot]) break;
    memcpy(extra->pData[slot], bytes.data(), bytes.size());
    extra->nSize[slot] = int32_t(bytes.size());
  }
  return extra;
}
