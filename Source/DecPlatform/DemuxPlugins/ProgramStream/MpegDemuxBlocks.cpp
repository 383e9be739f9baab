// Block delivery with the repair of time-stamp jumps, and seeking.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MpegDemux.h"
#include "PsPasses.h"

namespace ps {

namespace {

constexpr int kLookAheadBlocks = 5000;
constexpr int kSeekSearchBlocks = 100;
constexpr int kSeekAttempts = 20;
constexpr int64_t kSeekWindow = 5000000;  // 0.5 s
constexpr int64_t kMaxSeekTarget = int64_t(1) << 50;  // years; keeps the sums in range

bool IsJump(int64_t d) { return d >= kJumpThreshold || d <= -kJumpThreshold; }

void ClearBlockTimes(MEDIA_BLOCK* block) {
  block->llPTS = block->llDTS = -1;
  block->nDataEnd = 0;
  block->nDataOffset = 0;
}

// A double as a block index, held inside [0, limit].
int64_t ToIndex(double v, int64_t limit) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= double(limit)) return limit;
  return int64_t(v);
}

}  // namespace

void CMPEGDemux::ResetRepairState() {
  m_prevReference = -1;
  m_lastStep = 0;
  m_correction = 0;
  m_correcting = false;
  m_referenceJumps = 0;
  m_deliveredJumps = 0;
  m_skipNext = false;
  m_prevDelivered = -1;
}

void CMPEGDemux::TrackReference(int64_t r) {
  if (r == -1) return;
  if (m_prevReference == -1) {
    m_prevReference = r;
    return;
  }
  const int64_t d = r - m_prevReference;
  if (IsJump(d)) {
    if (m_skipNext) {
      m_skipNext = false;  // the look-ahead has counted this one
    } else {
      m_correction += d - m_lastStep;
      ++m_referenceJumps;
    }
  } else {
    m_lastStep = int32_t(std::llabs(d));
  }
  m_prevReference = r;
}

void CMPEGDemux::CheckDeliveredJump(int64_t t) {
  if (m_prevDelivered == -1) {
    m_prevDelivered = t;
    return;
  }
  const int64_t d = t - m_prevDelivered;
  m_prevDelivered = t;
  if (!IsJump(d)) return;
  ++m_deliveredJumps;
  m_correcting = true;
  if (m_deliveredJumps > m_referenceJumps) LookAhead();
}

// The delivered stream jumped before the reference did: find the reference's
// jump further on and take its size now.
void CMPEGDemux::LookAhead() {
  bool found = false;
  if (m_referenceId >= 0) {
    ReadAheadPause pause(m_reader);
    const int64_t pos = m_reader.Pos();
    const int64_t savedPrev = m_prevReference;
    const int32_t savedStep = m_lastStep;
    PsPacketParser parser;
    std::vector<uint8_t> block(kBlockSize);
    for (int i = 0; i < kLookAheadBlocks && !found; ++i) {
      const int n = ReadBlock(block.data());
      if (n < int(kBlockSize)) break;
      TimeCodePass pass(uint8_t(m_referenceId), false, false);
      parser.ParseBlock(block.data(), size_t(n), pass);
      if (!pass.hasTime) continue;
      const int64_t p = PtsTo100ns(pass.lastPts);
      if (m_prevReference == -1) {
        m_prevReference = p;
        continue;
      }
      const int64_t d = p - m_prevReference;
      if (IsJump(d)) {
        m_correction += d - m_lastStep;
        found = true;
      } else {
        m_lastStep = int32_t(std::llabs(d));
        m_prevReference = p;
      }
    }
    if (pos >= 0) m_reader.Seek(pos);
    m_prevReference = savedPrev;
    m_lastStep = savedStep;
  }
  // Found or not, this jump counts for the reference and its own sighting is
  // skipped.
  m_skipNext = true;
  ++m_referenceJumps;
}

int CMPEGDemux::GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG /*flag*/) {
  if (!block || !m_reader.Usable() || m_block.empty() || !block->pBuffer) return 0;
  const bool video = block->nType == MEDIA_BLOCK_VIDEO;
  if (!video && block->nType != MEDIA_BLOCK_AUDIO) return 0;
  MTBufferStream* buffer = video ? m_videoBuffer.get() : m_audioBuffer.get();
  if (!buffer) return 0;
  const uint8_t ident = uint8_t(block->dwStreamID);

  // Every round reads one block of the file, so the loop ends with it.
  for (;;) {
    const int n = ReadBlock(m_block.data());
    if (n <= 0) return 0;
    block->llDTS = -1;

    int64_t r = -1;
    if (m_referenceId >= 0) {
      ReferencePass ref{uint8_t(m_referenceId)};
      m_referenceParser.ParseBlock(m_block.data(), size_t(n), ref);
      r = ref.time;
    }
    const bool lpcm = !video && IsLpcmSubstream(ident);
    PayloadPass pass(ident, video, *buffer, lpcm ? &m_lpcmCut : nullptr);
    const PsParseResult result = m_dataParser.ParseBlock(m_block.data(), size_t(n), pass);
    block->llPTS = pass.pts;
    int64_t t = pass.dts;

    TrackReference(r);
    if (result != PsParseResult::kDone) {
      ClearBlockTimes(block);
      continue;
    }
    if (t != -1) CheckDeliveredJump(t);
    if (m_correcting && t != -1) t -= m_correction;
    block->llDTS = t;

    if (buffer->GetValidSize() <= 0) {
      ClearBlockTimes(block);
      continue;
    }
    if (lpcm) {
      // The stream's latest LPCM header in front, then samples only: the
      // header bytes of every packet were cut out on the way.
      std::copy(m_lpcmCut.latest, m_lpcmCut.latest + kLpcmHeaderSize, block->pBuffer);
      block->nDataOffset = kLpcmHeaderSize;
      block->nDataEnd = kLpcmHeaderSize + buffer->GetData(block->pBuffer + kLpcmHeaderSize,
                                                          kMaxBlockSize - kLpcmHeaderSize, 0);
    } else {
      block->nDataEnd = buffer->GetData(block->pBuffer, kMaxBlockSize, 0);
    }
    return 1;
  }
}

const StreamInfo* CMPEGDemux::FindStream(uint32_t streamID) const {
  if (!m_info) return nullptr;
  for (int p = 0; p < m_info->nProgramCount; ++p) {
    const ProgramInfo& prog = m_info->pPrograms[p];
    for (int i = 0; i < prog.nVideoCount; ++i)
      if (prog.pVideoStreams[i].dwStreamID == streamID) return &prog.pVideoStreams[i];
    for (int i = 0; i < prog.nAudioCount; ++i)
      if (prog.pAudioStreams[i].dwStreamID == streamID) return &prog.pAudioStreams[i];
  }
  return nullptr;
}

// The first of up to 100 blocks from *index with a time stamp of the stream:
// its time (100 ns), with *index moved there; -1 none or not reachable, -2 the
// file ended first.
int64_t CMPEGDemux::FindBlockDts(int64_t* index, const StreamInfo& stream) {
  if (!m_reader.Seek(m_baseOffset + *index * int64_t(kBlockSize))) return -1;
  m_dataParser.Reset();
  const uint8_t ident = uint8_t(stream.dwStreamID);
  const bool video = IsVideoId(ident);
  for (int i = 0; i < kSeekSearchBlocks; ++i) {
    const int n = ReadBlock(m_block.data());
    if (n < int(kBlockSize)) return -2;
    TimeCodePass pass(ident, video, stream.dwFourCC == kFourCCMpeg2Video);
    m_dataParser.ParseBlock(m_block.data(), size_t(n), pass);
    if (pass.hasTime) {
      *index += i;
      return PtsTo100ns(pass.firstTime);
    }
  }
  return -1;
}

int64_t CMPEGDemux::TimeSeek(int64_t target, uint32_t streamID) {
  const StreamInfo* stream = FindStream(streamID);
  if (!stream) return -1;
  target = std::clamp(target, -kMaxSeekTarget, kMaxSeekTarget);

  const int64_t blocks = std::max<int64_t>(0, (m_fileLength - m_baseOffset) / int64_t(kBlockSize));
  // A file without a duration has no rate to go by: start at the front and
  // walk a block per second.
  double estimate = 0;
  int64_t rate = 1;
  if (m_duration > 0 && std::isfinite(m_duration)) {
    const double span = std::floor(m_duration * 1e7 + 0.5);
    if (span > 0) estimate = double(blocks) / span * double(target);
    rate = std::max<int64_t>(1, int64_t(std::min(double(blocks) / m_duration + 0.5, double(blocks) + 1)));
  }
  const int64_t start = stream->llStartTime;
  const int64_t aim = start + target - kSeekWindow;
  int64_t index = std::max<int64_t>(0, ToIndex(estimate, blocks) - rate);
  const int64_t firstIndex = index;
  int64_t previous = start;

  int counted = 0, uncounted = 0;
  while (counted < kSeekAttempts && uncounted < kSeekAttempts) {
    const int64_t found = FindBlockDts(&index, *stream);
    if (found > 0) {
      int64_t d = aim - found;
      if ((d >= 0 && d <= kSeekWindow) || found == previous) {
        // Stop at the start of the block that holds the time found.
        m_reader.Seek(m_baseOffset + index * int64_t(kBlockSize));
        return found;
      }
      if (d < 0 && d > -kSeekWindow) d = -kSeekWindow;
      const double step = double(d) / 1e7 * double(rate) + 0.5;
      index = ToIndex(double(index) + std::trunc(step), blocks);
      previous = found;
      ++counted;
    } else if (found == -1) {
      index = std::max<int64_t>(0, index - rate);
      ++counted;
    } else {
      index = std::max<int64_t>(0, index - 100 * rate);
      ++uncounted;
    }
  }
  index = firstIndex;
  const int64_t found = FindBlockDts(&index, *stream);
  m_reader.Seek(m_baseOffset + index * int64_t(kBlockSize));
  return found > 0 ? found : -1;
}

int64_t CMPEGDemux::Seek(int64_t target, int flag, uint32_t streamID) {
  if (!m_reader.Usable() || !m_info) return -1;
  int64_t result = -1;
  {
    ReadAheadPause pause(m_reader);
    if (flag & DEMUX_SEEK_BLOCK) {
      if (target >= 0 && target <= (INT64_MAX - m_baseOffset) / int64_t(kBlockSize) &&
          m_reader.Seek(m_baseOffset + target * int64_t(kBlockSize)))
        result = target;
    } else if (flag == DEMUX_SEEK_TIME || (flag & DEMUX_SEEK_TIME_ALT)) {
      result = TimeSeek(target, streamID);
    }
  }
  ResetParsers();
  if (m_videoBuffer) m_videoBuffer->Reset();
  if (m_audioBuffer) m_audioBuffer->Reset();
  ResetRepairState();
  return result;
}

}  // namespace ps
