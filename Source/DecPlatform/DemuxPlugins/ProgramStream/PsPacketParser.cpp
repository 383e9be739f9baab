// The program stream packet parser. Its three complaints on standard error
// are the system's own lines and go through FixedOutput.h as they are.
#include "PsPacketParser.h"

#include <algorithm>
#include <cstring>

#include "FixedOutput.h"
#include "PesHeader.h"

namespace ps {

namespace {

// Position of the next 00 00 01 at or after pos, or size.
size_t FindStartCode(const uint8_t* buf, size_t size, size_t pos) {
  for (size_t i = pos; i + 2 < size; ++i) {
    if (buf[i + 2] > 1) {
      i += 2;  // no prefix can end at i + 2
      continue;
    }
    if (buf[i] == 0 && buf[i + 1] == 0 && buf[i + 2] == 1) return i;
  }
  return size;
}

}  // namespace

int64_t PtsTo100ns(uint32_t ticks) { return PesTicksTo100ns(ticks); }

void PsPacketParser::Reset() {
  m_mode = kSkipPending;
  m_count = 0;
  m_headerSize = 0;
  m_streamId = 0;
  m_ident = 0;
}

void PsPacketParser::Pend(const uint8_t* from, size_t size) {
  // Callers pend only less than a complete header.
  m_headerSize = std::min(size, sizeof(m_header));
  memcpy(m_header, from, m_headerSize);
  m_mode = kHeaderPending;
  m_count = 0;
}

PsPacketParser::Header PsPacketParser::ReadPacketHeader(const uint8_t* packet, size_t inHand,
                                                        PsPacketInfo& info) {
  PesHeader pes;
  const PesStatus status = ParsePesHeader(packet, inHand, &pes, true);
  info.streamId = pes.streamId;
  info.packetSize = 6 + size_t(pes.packetLength);
  const Header shortOf = inHand >= info.packetSize ? Header::kBad : Header::kNeedMore;
  if (status == PesStatus::kNeedMore) return shortOf;
  if (status != PesStatus::kOk || pes.syntax == kPesNoOptionalHeader) return Header::kBad;
  if (pes.tooMuchStuffing) {
    if (IsVideoId(info.streamId)) PrintFixedErr("too much stuffing\n");
    return Header::kBad;
  }
  info.mpeg2 = pes.syntax == kPesMpeg2;
  info.hasPts = pes.hasPts;
  info.hasDts = pes.hasDts;
  info.pts = uint32_t(pes.pts);  // the low 32 bits of the 33
  info.dts = info.hasDts ? uint32_t(pes.dts) : info.pts;
  info.headerSize = pes.headerSize;
  info.ident = info.streamId;
  if (info.streamId == kPrivateStream1) {
    // substream, frame count and first access unit pointer
    if (inHand < info.headerSize + 4) return info.headerSize + 4 > info.packetSize ? Header::kBad : shortOf;
    info.ident = packet[info.headerSize];
    info.headerSize += 4;
  }
  if (info.headerSize > info.packetSize) return Header::kBad;
  return Header::kOk;
}

PsParseResult PsPacketParser::ParseBlock(const uint8_t* in, size_t inSize, PsPacketSink& sink) {
  const uint8_t* buf = in;
  size_t n = in ? inSize : 0;
  if (m_mode == kHeaderPending) {
    m_work.assign(m_header, m_header + m_headerSize);
    m_work.insert(m_work.end(), in, in + n);
    buf = m_work.data();
    n = m_work.size();
    m_mode = kSkipPending;
    m_count = 0;
    m_headerSize = 0;
  }

  size_t pos = 0;
  if (m_mode == kPayloadPending) {
    const size_t take = std::min(m_count, n);
    if (take) sink.OnPayload(m_streamId, m_ident, buf, take, true);
    m_count -= take;
    pos = take;
    if (m_count) return PsParseResult::kDone;
    m_mode = kSkipPending;
  } else if (m_count) {
    const size_t skip = std::min(m_count, n);
    m_count -= skip;
    pos = skip;
    if (m_count) return PsParseResult::kDone;
  }

  bool complained = false;
  while (pos < n) {
    const size_t p = FindStartCode(buf, n, pos);
    if (p == n) {
      // Keep zeros at the end that may begin a start code in the next block.
      size_t tail = 0;
      while (tail < 2 && n - tail > pos && buf[n - tail - 1] == 0) ++tail;
      if (tail) Pend(buf + n - tail, tail);
      return PsParseResult::kDone;
    }
    const size_t avail = n - p;
    const uint8_t* at = buf + p;
    if (avail < 4) {
      Pend(at, avail);
      return PsParseResult::kDone;
    }
    const uint8_t code = at[3];
    if (code == 0xB9) return PsParseResult::kEndCode;

    if (code == 0xBA) {
      if (avail < 5) {
        Pend(at, avail);
        return PsParseResult::kDone;
      }
      size_t size;
      bool mpeg2;
      if ((at[4] >> 6) == 1) {
        if (avail < 14) {
          Pend(at, avail);
          return PsParseResult::kDone;
        }
        mpeg2 = true;
        size = 14 + (at[13] & 7);
      } else if ((at[4] >> 4) == 2) {
        mpeg2 = false;
        size = 12;
      } else {
        PrintFixedErr("weird pack header\n");
        return PsParseResult::kBadPack;
      }
      if (avail < size) {
        Pend(at, avail);
        return PsParseResult::kDone;
      }
      sink.OnPack(mpeg2);
      pos = p + size;
      continue;
    }

    if (code < 0xB9) {
      if (!complained) PrintFixedErr("looks like a video stream, not system stream\n");
      complained = true;
      pos = p + 4;
      continue;
    }

    if (avail < 6) {
      Pend(at, avail);
      return PsParseResult::kDone;
    }
    const size_t packetSize = 6 + ((size_t(at[4]) << 8) | at[5]);
    bool skip = !IsStreamPacket(code);
    PsPacketInfo info;
    if (!skip) {
      const size_t inHand = std::min(avail, packetSize);
      const Header h = ReadPacketHeader(at, inHand, info);
      if (h == Header::kNeedMore && inHand < kMaxHeaderSize) {
        Pend(at, inHand);
        return PsParseResult::kDone;
      }
      skip = h != Header::kOk;
    }
    if (skip) {
      if (packetSize <= avail) {
        pos = p + packetSize;
        continue;
      }
      m_mode = kSkipPending;
      m_count = packetSize - avail;
      return PsParseResult::kDone;
    }

    info.data = at;
    info.available = std::min(avail, packetSize);
    m_streamId = info.streamId;
    m_ident = info.ident;
    sink.OnPacket(info);
    if (info.available > info.headerSize)
      sink.OnPayload(info.streamId, info.ident, at + info.headerSize, info.available - info.headerSize, false);
    if (packetSize > avail) {
      m_mode = kPayloadPending;
      m_count = packetSize - avail;
      return PsParseResult::kDone;
    }
    pos = p + packetSize;
  }
  return PsParseResult::kDone;
}

}  // namespace ps
