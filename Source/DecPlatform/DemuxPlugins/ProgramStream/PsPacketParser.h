#pragma once
// The MPEG-1 system / MPEG-2 program stream packet parser shared by every pass
// over the file. It is fed the file block by block and keeps its state
// between blocks, so that a header or payload may straddle two of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteReader.h"
#include "PesHeader.h"
#include "StartCodes.h"

namespace ps {

constexpr size_t kBlockSize = 2048;

// Substream, frame count and first access unit pointer, after the PES header
// of a private stream 1 packet.
constexpr size_t kSubstreamHeaderSize = 4;

// The longest header the parser ever holds back: an MPEG-2 packet header
// (9 bytes and up to 255 of header data) followed by the four substream bytes
// of private stream 1.
constexpr size_t kMaxHeaderSize = kPesMaxHeaderSize + kSubstreamHeaderSize;

constexpr uint8_t kPrivateStream1 = kPrivateStream1Id;
// The MPEG audio streams a program stream carries.
constexpr uint8_t kLastMpegAudioId = kFirstAudioStreamId + 7;

constexpr bool IsVideoId(uint8_t id) { return id >= kFirstVideoStreamId && id <= kLastVideoStreamId; }
constexpr bool IsMpegAudioId(uint8_t id) { return id >= kFirstAudioStreamId && id <= kLastMpegAudioId; }
// Packets the parser reads as streams: private stream 1, MPEG audio 0xC0-0xC7,
// video 0xE0-0xEF. Everything else is skipped by its length.
constexpr bool IsStreamPacket(uint8_t code) {
  return code == kPrivateStream1 || IsMpegAudioId(code) || IsVideoId(code);
}

// One stream packet whose header has been read. Time stamps are the low 32
// bits of the 33-bit fields.
struct PsPacketInfo {
  uint8_t streamId = 0;
  uint8_t ident = 0;  // the substream for private stream 1, else the stream id
  bool mpeg2 = false;  // MPEG-2 packet header syntax
  bool hasPts = false;
  bool hasDts = false;  // a DTS of its own
  uint32_t pts = 0;
  uint32_t dts = 0;  // the PTS when the header carries no DTS
  const uint8_t* data = nullptr;  // the packet from its start code; valid in the callback only
  size_t headerSize = 0;  // bytes before the payload (substream bytes included)
  size_t packetSize = 0;  // 6 + the length field
  size_t available = 0;  // bytes of the packet in hand, at most packetSize
};

// What a pass keeps; every call is optional.
class PsPacketSink {
 public:
  virtual ~PsPacketSink() = default;
  virtual void OnPack(bool /*mpeg2*/) {}
  virtual void OnPacket(const PsPacketInfo& /*packet*/) {}
  // Payload bytes of a stream packet; `continued` for bytes of a packet that
  // began in an earlier block.
  virtual void OnPayload(uint8_t /*streamId*/, uint8_t /*ident*/, const uint8_t* /*data*/,
                         size_t /*size*/, bool /*continued*/) {}
};

enum class PsParseResult {
  kDone,     // the block was parsed to its end
  kEndCode,  // an end code stopped the block
  kBadPack,  // a malformed pack header dropped the rest of the block
};

class PsPacketParser {
 public:
  PsPacketParser() { Reset(); }

  // Forget anything pending: the next block is searched from its start.
  void Reset();
  PsParseResult ParseBlock(const uint8_t* data, size_t size, PsPacketSink& sink);

  // The last stream packet begun, whose payload may continue.
  uint8_t LastStreamId() const { return m_streamId; }
  uint8_t LastIdent() const { return m_ident; }

 private:
  enum Mode { kHeaderPending = 0, kPayloadPending = 1, kSkipPending = 2 };
  enum class Header { kOk, kNeedMore, kBad };
  // What a handler leaves: the next unit of the block, or the block's end.
  struct Step {
    bool more;
    PsParseResult result;
  };
  static constexpr Step kNext{true, PsParseResult::kDone};
  static constexpr Step Stop(PsParseResult result) { return {false, result}; }

  // The block, joined to a header held back from the block before.
  ByteReader JoinHeldBack(const uint8_t* data, size_t size);
  // The rest of a packet begun in an earlier block; false while it lasts
  // past this one.
  bool FinishCarriedPacket(ByteReader& block, PsPacketSink& sink);
  // One unit from the next start code on: a pack, a packet, the end code.
  Step ParseUnit(ByteReader& block, PsPacketSink& sink, bool& complained);
  Step ParsePack(ByteReader& block, PsPacketSink& sink);
  Step ParsePacket(ByteReader& block, uint8_t code, PsPacketSink& sink);
  Step DeliverPacket(ByteReader& block, PsPacketInfo& info, PsPacketSink& sink);
  Step SkipPacket(ByteReader& block, size_t packetSize);
  // Keeps up to `size` bytes of the block from its position for the next block.
  Step HoldBack(const ByteReader& block, size_t size);
  Step HoldBack(const ByteReader& block) { return HoldBack(block, block.Remaining()); }
  void Pend(const uint8_t* from, size_t size);
  static Header ReadPacketHeader(const uint8_t* packet, size_t inHand, PsPacketInfo& info);

  Mode m_mode = kSkipPending;
  size_t m_count = 0;
  uint8_t m_header[kMaxHeaderSize];
  size_t m_headerSize = 0;
  uint8_t m_streamId = 0;
  uint8_t m_ident = 0;
  std::vector<uint8_t> m_work;  // a held-back header joined with the next block
};

// The 32-bit time stamp in 100 ns units, rounded to the nearest unit.
int64_t PtsTo100ns(uint32_t ticks);

// A video DTS that lies more than 0x0FFFFFFF ticks after its PTS comes from
// a wrapped PTS; the PTS stands in for it.
inline uint32_t RepairVideoDts(uint32_t pts, uint32_t dts) {
  return int64_t(dts) - int64_t(pts) > 0x0FFFFFFF ? pts : dts;
}

}  // namespace ps
