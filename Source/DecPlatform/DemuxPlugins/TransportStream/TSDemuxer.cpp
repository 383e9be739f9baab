#include "TSDemuxer.h"

#include <cstring>
#include <vector>

#include "FindStream.h"
#include "LogClient.h"
#include "PortTypes.h"
#include "TimeBase.h"
#include "TsProbe.h"

namespace {

constexpr int64_t kJump = 29000000;            // 2.9 s
constexpr int64_t kReferenceNear = 20000000;   // 2 s
constexpr int kReferenceSearch = 1000000;      // packets
constexpr int kFirstStampSearch = 10000;
constexpr int kProbeSearch = 5000;
constexpr int kTimeProbes = 20;
constexpr int64_t kLandBefore = 5000000;       // 0.5 s
constexpr int64_t kFallbackRate = 2000;        // packets per second when the duration is unknown
constexpr int kExtraDataBlocks = 10000;

// |a - b| with the difference taken modulo 2^32 as a signed 32-bit number.
int64_t Distance32(int64_t a, int64_t b) {
  const int64_t d = int32_t(uint32_t(uint64_t(a) - uint64_t(b)));
  return d < 0 ? -d : d;
}

}  // namespace

TSDemuxer::~TSDemuxer() {
  Close();
  m_revision.clear();
}

void TSDemuxer::Close() {
  m_reader = ReaderView();
  if (m_info) AVInfoRelease(m_info);
  m_info = nullptr;
  m_packetCounter = 0;
  m_pes.clear();
}

int TSDemuxer::Open(STREAM_READER reader, uint32_t /*fourcc*/, DEMUX_STYLE /*style*/) {
  Close();
  const ReaderView r(reader);
  if (!r.Usable()) return 0;
  const int previous = r.EnableReadAhead(0);
  m_info = TSGetFileInfo(&reader, m_parsers, &m_packetSize, &m_startOffset);
  if (!m_info) {
    if (previous) r.EnableReadAhead(1);
    return 0;
  }
  m_reader = r;
  m_packetCounter = 0;
  r.EnableReadAhead(1);
  r.Seek(m_startOffset);
  return 1;
}

int TSDemuxer::StreamType(unsigned id) const {
  const StreamInfo* s = FindStream(m_info, (unsigned short)id);
  if (s) return s->nType;
  return id == kTsPidPrivate2 ? 1 : 0;
}

int TSDemuxer::get_block(MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  if (!m_reader.Usable() || !block || !block->pBuffer) return 0;
  const ReaderView& r = m_reader;
  const unsigned wanted = block->dwStreamID & 0xFFFF;
  if (flag == STREAM_GET_STREAM && !FindStream(m_info, (unsigned short)wanted)) return 0;
  uint8_t* packet = block->pBuffer;
  for (;;) {
    const int n = r.Read(packet, m_packetSize);
    block->nDataEnd = n;
    if (n < m_packetSize) return 0;
    ++m_packetCounter;
    if (packet[0] != kTsSync) {
      // Lost sync: go on from the next chain of sync bytes, if any.
      if (!r.SeekBy(-n)) return 0;
      const int64_t lost = r.Pos();
      const int64_t at = TsResync(r, lost, m_packetSize);
      if (at < 0) {
        LogEx(L"[dmpTransportStream] sync lost at %lld", (long long)lost);
        return 0;
      }
      if (!r.ReadAt(at, packet, m_packetSize)) return 0;
    }
    const unsigned pid = TsPid(packet);
    if (flag == STREAM_GET_STREAM && pid != wanted) continue;
    block->dwStreamID = pid;
    block->nType = StreamType(pid);
    int adaptation = 0;
    if (packet[3] & 0x20) {
      if (packet[4] + 5 >= kTsPacketSize) continue;  // no room for payload
      adaptation = packet[4] + 1;
    }
    if (!TsHasPayload(packet)) continue;
    block->nDataOffset = 4 + adaptation;
    block->nDataEnd = m_packetSize;
    ParseBlock(&m_pes[pid], block, m_packetSize, adaptation);
    return 1;
  }
}

int TSDemuxer::GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  if (!get_block(block, flag)) return 0;
  const unsigned pid = block->dwStreamID;
  auto it = m_revision.find(pid);
  if (block->llDTS == -1) {
    // A presentation time alone follows the stream's current correction.
    if (block->llPTS != -1 && it != m_revision.end()) block->llPTS += it->second.offset;
    return 1;
  }
  int64_t delta = 0;
  int64_t offset = 0;
  if (it != m_revision.end()) {
    delta = block->llDTS - it->second.last;
    offset = it->second.offset;
    // Corrections add up, so that a second jump keeps the first one's repair.
    if (delta > kJump || delta < -kJump) offset += ReviseTimeStamp(block, delta, it->second.step);
  }
  m_revision[pid] = PTS_ITEM{delta, block->llDTS, offset};
  if (block->llPTS != -1) block->llPTS += offset;
  block->llDTS += offset;
  return 1;
}

int64_t TSDemuxer::ReviseTimeStamp(MEDIA_BLOCK* block, int64_t delta, int64_t previousStep) {
  if (!m_reader.Usable() || !block) return 0;
  const unsigned reference = m_info && m_info->nProgramCount > 0 ? m_info->pPrograms[0].dwAudioID : 0;
  if (reference != 0 && block->dwStreamID == reference) return previousStep - delta;
  const int referenceType = StreamType(reference);
  if (referenceType != AV_STREAM_TYPE_VIDEO && referenceType != AV_STREAM_TYPE_AUDIO) return 0;
  const ReaderView& r = m_reader;
  const int64_t position = r.Pos();
  int64_t correction = 0;
  {
    ReadAheadPause pause(r);
    correction = ReferenceCorrection(r, block, delta, reference, referenceType);
    r.Seek(position);
  }
  return correction;
}

int64_t TSDemuxer::ReferenceCorrection(const ReaderView& r, const MEDIA_BLOCK* block, int64_t delta,
                                       unsigned reference, int referenceType) {
  const int64_t target = block->llDTS - delta;  // the block's previous uncorrected time
  int64_t index = (r.Pos() - m_startOffset) / m_packetSize - 1;
  int budget = kReferenceSearch;

  // The reference stream's first time after this packet, near the block's time.
  int64_t t1 = -1;
  for (;;) {
    ++index;
    const int64_t from = index;
    t1 = find_block_dts(nullptr, r, index, budget, m_packetSize, m_startOffset, referenceType,
                        reference, 0);
    if (t1 == -1) return 0;
    budget -= int(index - from + 1);
    if (Distance32(t1, block->llDTS) <= kReferenceNear) break;
    if (budget <= 0) return 0;
  }
  // Back from there to its last time near the block's previous time.
  int64_t t2 = -1;
  for (;;) {
    if (--index < 0 || budget <= 0) return 0;
    const int64_t from = index;
    t2 = find_block_dts(nullptr, r, index, budget, m_packetSize, m_startOffset, referenceType,
                        reference, 1);
    if (t2 == -1) return 0;
    budget -= int(from - index + 1);
    if (Distance32(t2, target) <= kReferenceNear) break;
    t1 = t2;
  }
  if (--index < 0 || budget <= 0) return 0;
  const int64_t t3 = find_block_dts(nullptr, r, index, budget, m_packetSize, m_startOffset,
                                    referenceType, reference, 1);
  if (t3 == -1) return 0;
  // The reference's jump from t2 to t1 becomes its preceding step t2 - t3.
  return 2 * t2 - t1 - t3;
}

bool TSDemuxer::LandAt(const ReaderView& r, int64_t packetIndex) {
  if (!r.Seek(m_startOffset + packetIndex * m_packetSize)) return false;
  m_packetCounter = (r.Pos() - m_startOffset) / m_packetSize;
  return true;
}

int64_t TSDemuxer::Seek(int64_t position, int flags, unsigned streamID) {
  if (!m_reader.Usable() || !m_info) return -1;
  m_pes.clear();
  m_revision.clear();
  const ReaderView& r = m_reader;
  ReadAheadPause pause(r);

  if (flags & DEMUX_SEEK_BLOCK) {
    if (position < 0 || position > (INT64_MAX - m_startOffset) / m_packetSize) return -1;
    if (!LandAt(r, position)) return -1;
    return m_packetCounter;
  }
  if (flags != DEMUX_SEEK_TIME && !(flags & DEMUX_SEEK_TIME_ALT)) return -1;

  const unsigned id = streamID & 0xFFFF;
  const int type = StreamType(id);
  const double duration = m_info->dDuration;
  const int64_t packets = (r.Length() - m_startOffset) / m_packetSize;
  if (packets <= 0) return -1;
  int64_t firstIndex = 0;
  const int64_t t0 = find_block_dts(nullptr, r, firstIndex, kFirstStampSearch, m_packetSize,
                                    m_startOffset, type, id, 0);
  if (t0 == -1) return -1;

  auto clampIndex = [packets](int64_t i) { return i < 0 ? 0 : (i >= packets ? packets - 1 : i); };
  // A packet count from a product in doubles, bounded before it becomes an
  // integer: a far-off target must not overflow the conversion.
  auto packetsFrom = [packets](double d) {
    return d >= double(packets) ? packets : (d <= -double(packets) ? -packets : int64_t(d));
  };
  // Times far outside any stream (a year either way) are as good as the
  // ends, and keep the time arithmetic below in range.
  constexpr int64_t kFarTime = int64_t(365) * 24 * 3600 * kUnitsPerSecond;
  if (position > kFarTime) position = kFarTime;
  if (position < -kFarTime) position = -kFarTime;
  // No duration, no proportional guess: start from the first time stamp.
  const int64_t units = int64_t(duration * kUnitsPerSecond + 0.5);
  const int64_t guess =
      clampIndex(units > 0 ? packetsFrom(double(packets) / double(units) * double(position)) : firstIndex);
  int64_t rate = duration > 0 ? int64_t(double(packets) / duration + 0.5) : kFallbackRate;
  if (rate <= 0) rate = 1;
  const int64_t target = t0 + position - kLandBefore;
  int64_t current = guess;
  int64_t previousIndex = firstIndex;
  int64_t previousTime = t0;
  for (int probe = 0; probe < kTimeProbes; ++probe) {
    int64_t at = current;
    const int64_t t = find_block_dts(nullptr, r, at, kProbeSearch, m_packetSize, m_startOffset,
                                     type, id, 0);
    if (t == -1) {
      current = clampIndex(current - rate);
      continue;
    }
    int64_t diff = target - t;
    // The same time found twice: the search cannot get nearer (a target
    // within the first half second lies before the stream's first stamp).
    if ((diff >= 0 && diff <= kLandBefore) || t == previousTime) {
      if (!LandAt(r, at)) return -1;
      return t;
    }
    const double seconds = double(t - previousTime) / kUnitsPerSecond;
    if (seconds != 0) {
      const int64_t measured = int64_t(double(at - previousIndex) / seconds + 0.5);
      if (measured > 0) rate = measured;
    }
    if (diff < 0 && diff > -kLandBefore) diff = -kLandBefore;
    current = clampIndex(at + packetsFrom(double(diff) / kUnitsPerSecond * double(rate) + 0.5));
    previousIndex = at;
    previousTime = t;
  }
  if (!LandAt(r, guess)) return -1;
  return position;
}

EXTRA_DATA* TSDemuxer::GetExtraData(unsigned streamID) {
  const unsigned id = streamID & 0xFFFF;
  const StreamInfo* s = FindStream(m_info, (unsigned short)id);
  if (!m_reader.Usable() || !s || (s->dwFourCC != FourCC("TVC1") && s->dwFourCC != FourCC("VC1 ")))
    return nullptr;
  ReadAheadPause pause(m_reader);
  const int64_t counter = m_packetCounter;
  Seek(0, DEMUX_SEEK_BLOCK, id);

  std::vector<uint8_t> buffer(static_cast<size_t>(m_packetSize));
  MEDIA_BLOCK block = {};
  block.nType = s->nType;
  block.pBuffer = buffer.data();
  EXTRA_DATA* extra = nullptr;
  for (int i = 0; i < kExtraDataBlocks && !extra; ++i) {
    block.dwStreamID = id;
    block.nDataEnd = m_packetSize;
    if (!GetBlock(&block, STREAM_GET_STREAM)) break;
    const uint8_t* payload = buffer.data() + block.nDataOffset;
    const int length = block.nDataEnd - block.nDataOffset;
    // The sequence header and entry point run up to the first other start code.
    for (int j = 0; j + 3 < length; ++j) {
      if (payload[j] != 0 || payload[j + 1] != 0 || payload[j + 2] != 1) continue;
      if (payload[j + 3] == 0x0F || payload[j + 3] == 0x0E) continue;
      if (j > 0) {
        extra = AVMallocExtraData();
        if (extra) {
          extra->pData[0] = static_cast<unsigned char*>(AVMalloc(j));
          if (extra->pData[0]) {
            memcpy(extra->pData[0], payload, size_t(j));
            extra->nSize[0] = j;
          }
        }
      }
      break;
    }
  }
  Seek(counter, DEMUX_SEEK_BLOCK, id);
  return extra;
}
