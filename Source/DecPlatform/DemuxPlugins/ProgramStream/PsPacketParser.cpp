// The program stream packet parser. Its three complaints on standard error
// are the system's own lines and go through FixedOutput.h as they are.
#include "PsPacketParser.h"

#include <algorithm>
#include <cstring>

#include "FixedOutput.h"

namespace ps {

namespace {

// Pack headers after their start code: the system clock reference (its first
// bits tell the syntax), the mux rate and, in MPEG-2, the stuffing length.
constexpr size_t kMpeg2ScrSize = 6;  // '01' and the SCR with its extension
constexpr size_t kMpeg1ScrSize = 5;  // '0010' and the SCR
constexpr size_t kMuxRateSize = 3;
constexpr uint8_t kPackStuffingMask = 7;

// Start code and PES_packet_length: what a packet's length counts from.
constexpr size_t kPacketLengthEnd = kStartCodeSize + 2;

// Zeros at a block's end that may begin a start code in the next one.
constexpr size_t kMaxTrailingZeros = kStartCodePrefixSize - 1;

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

PsPacketParser::Step PsPacketParser::HoldBack(const ByteReader& block, size_t size) {
  Pend(block.Current(), std::min(size, block.Remaining()));
  return Stop(PsParseResult::kDone);
}

PsPacketParser::Header PsPacketParser::ReadPacketHeader(const uint8_t* packet, size_t inHand,
                                                        PsPacketInfo& info) {
  PesHeader pes;
  const PesStatus status = ParsePesHeader(packet, inHand, &pes, true);
  info.streamId = pes.streamId;
  info.packetSize = kPacketLengthEnd + size_t(pes.packetLength);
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
    ByteReader substream(packet, inHand);
    substream.Skip(info.headerSize);
    info.ident = substream.U8();
    substream.Skip(kSubstreamHeaderSize - 1);
    info.headerSize += kSubstreamHeaderSize;
    if (substream.Overrun()) return info.headerSize > info.packetSize ? Header::kBad : shortOf;
  }
  if (info.headerSize > info.packetSize) return Header::kBad;
  return Header::kOk;
}

ByteReader PsPacketParser::JoinHeldBack(const uint8_t* data, size_t size) {
  if (m_mode != kHeaderPending) return ByteReader(data, size);
  m_work.assign(m_header, m_header + m_headerSize);
  if (data) m_work.insert(m_work.end(), data, data + size);
  m_mode = kSkipPending;
  m_count = 0;
  m_headerSize = 0;
  return ByteReader(m_work.data(), m_work.size());
}

bool PsPacketParser::FinishCarriedPacket(ByteReader& block, PsPacketSink& sink) {
  if (m_mode != kPayloadPending && m_count == 0) return true;
  const size_t take = std::min(m_count, block.Remaining());
  if (m_mode == kPayloadPending && take) sink.OnPayload(m_streamId, m_ident, block.Current(), take, true);
  block.Skip(take);
  m_count -= take;
  if (m_count) return false;
  m_mode = kSkipPending;
  return true;
}

PsParseResult PsPacketParser::ParseBlock(const uint8_t* in, size_t inSize, PsPacketSink& sink) {
  ByteReader block = JoinHeldBack(in, inSize);
  if (!FinishCarriedPacket(block, sink)) return PsParseResult::kDone;
  bool complained = false;
  while (block.Remaining()) {
    const Step step = ParseUnit(block, sink, complained);
    if (!step.more) return step.result;
  }
  return PsParseResult::kDone;
}

PsPacketParser::Step PsPacketParser::ParseUnit(ByteReader& block, PsPacketSink& sink, bool& complained) {
  const size_t found = FindStartCode(block.Current(), block.Remaining());
  if (found == block.Remaining()) {
    const uint8_t* rest = block.Current();
    size_t zeros = 0;
    while (zeros < kMaxTrailingZeros && zeros < found && rest[found - zeros - 1] == 0) ++zeros;
    if (zeros) {
      block.Skip(found - zeros);
      return HoldBack(block);
    }
    return Stop(PsParseResult::kDone);
  }
  block.Skip(found);
  if (!block.Has(kStartCodeSize)) return HoldBack(block);
  const uint8_t code = block.PeekU8(kStartCodePrefixSize);
  if (code == kProgramEndCode) return Stop(PsParseResult::kEndCode);
  if (code == kPackStartCode) return ParsePack(block, sink);
  if (code < kFirstSystemCode) {
    if (!complained) PrintFixedErr("looks like a video stream, not system stream\n");
    complained = true;
    block.Skip(kStartCodeSize);
    return kNext;
  }
  return ParsePacket(block, code, sink);
}

PsPacketParser::Step PsPacketParser::ParsePack(ByteReader& block, PsPacketSink& sink) {
  ByteReader pack(block.Current(), block.Remaining());
  pack.Skip(kStartCodeSize);
  const uint8_t first = pack.U8();
  if (pack.Overrun()) return HoldBack(block);
  bool mpeg2;
  if ((first >> 6) == 1) {
    mpeg2 = true;
    pack.Skip(kMpeg2ScrSize - 1 + kMuxRateSize);
    pack.Skip(pack.U8() & kPackStuffingMask);
  } else if ((first >> 4) == 2) {
    mpeg2 = false;
    pack.Skip(kMpeg1ScrSize - 1 + kMuxRateSize);
  } else {
    PrintFixedErr("weird pack header\n");
    return Stop(PsParseResult::kBadPack);
  }
  if (pack.Overrun()) return HoldBack(block);
  sink.OnPack(mpeg2);
  block.Skip(pack.Pos());
  return kNext;
}

PsPacketParser::Step PsPacketParser::ParsePacket(ByteReader& block, uint8_t code, PsPacketSink& sink) {
  ByteReader head(block.Current(), block.Remaining());
  head.Skip(kStartCodeSize);
  const size_t packetSize = kPacketLengthEnd + head.U16BE();
  if (head.Overrun()) return HoldBack(block);
  if (!IsStreamPacket(code)) return SkipPacket(block, packetSize);

  PsPacketInfo info;
  const size_t inHand = std::min(block.Remaining(), packetSize);
  const Header header = ReadPacketHeader(block.Current(), inHand, info);
  if (header == Header::kNeedMore && inHand < kMaxHeaderSize) return HoldBack(block, inHand);
  if (header != Header::kOk) return SkipPacket(block, packetSize);
  info.data = block.Current();
  info.available = inHand;
  return DeliverPacket(block, info, sink);
}

PsPacketParser::Step PsPacketParser::DeliverPacket(ByteReader& block, PsPacketInfo& info,
                                                   PsPacketSink& sink) {
  m_streamId = info.streamId;
  m_ident = info.ident;
  sink.OnPacket(info);
  if (info.available > info.headerSize)
    sink.OnPayload(info.streamId, info.ident, info.data + info.headerSize,
                   info.available - info.headerSize, false);
  if (info.packetSize > info.available) {
    m_mode = kPayloadPending;
    m_count = info.packetSize - info.available;
    return Stop(PsParseResult::kDone);
  }
  block.Skip(info.packetSize);
  return kNext;
}

PsPacketParser::Step PsPacketParser::SkipPacket(ByteReader& block, size_t packetSize) {
  if (block.Has(packetSize)) {
    block.Skip(packetSize);
    return kNext;
  }
  m_mode = kSkipPending;
  m_count = packetSize - block.Remaining();
  return Stop(PsParseResult::kDone);
}

}  // namespace ps
