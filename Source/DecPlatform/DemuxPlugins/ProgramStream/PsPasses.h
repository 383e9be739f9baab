#pragma once
// What each pass over the file keeps from the packet parser: the stream list
// of one block, one stream's time codes, the reference stream's time, and one
// stream's payload.
#include <cstdint>
#include <vector>

#include "BufferStream.h"
#include "PortTypes.h"
#include "PsPacketParser.h"

namespace ps {

constexpr uint32_t kFourCCMpegSystem = FourCC("MPG ");
constexpr uint32_t kFourCCMpeg1Video = FourCC("MP1V");
constexpr uint32_t kFourCCMpeg2Video = FourCC("MP2V");
constexpr uint32_t kFourCCMpegAudio = FourCC("MP2A");
constexpr uint32_t kFourCCAac = FourCC("TAAC");
constexpr uint32_t kFourCCAc3 = FourCC("AC3 ");
constexpr uint32_t kFourCCDts = FourCC("DTS ");
constexpr uint32_t kFourCCLpcm = FourCC("LPCM");

constexpr bool IsAc3Substream(uint8_t id) { return id >= 0x80 && id <= 0x87; }
constexpr bool IsDtsSubstream(uint8_t id) { return id >= 0x88 && id <= 0x8F; }
constexpr bool IsLpcmSubstream(uint8_t id) { return id >= 0xA0 && id <= 0xAF; }

// Whether a packet belongs to the stream with this identifier: video by its
// stream id, audio by the substream of private stream 1 or the MPEG audio id.
inline bool IsPacketOf(uint8_t streamId, uint8_t ident, uint8_t wanted, bool video) {
  if (video) return streamId == wanted;
  return ident == wanted && (streamId == kPrivateStream1 || streamId == wanted);
}

// One entry per packet seen during stream discovery.
struct MediaFcc {
  int kind;  // 1 video, 2 audio
  uint32_t fourcc;
  uint8_t ident;
};

// Whether the list holds an entry with this identifier, low four bits cleared
// (for a DTS substream: 0x88).
bool HasFamilyHead(const MediaFcc* list, size_t count, uint8_t ident);

// Stream discovery: the kind and FourCC of every packet of a block.
class StreamListPass : public PsPacketSink {
 public:
  void OnPacket(const PsPacketInfo& packet) override;
  std::vector<MediaFcc> list;
};

// One stream's time codes. For video only packets (and pack headers) of the
// stream's own syntax show its FourCC and give matching time stamps; the DTS
// of an MPEG-1 video packet is repaired against its PTS.
class TimeCodePass : public PsPacketSink {
 public:
  TimeCodePass(uint8_t ident, bool video, bool mpeg2) : m_ident(ident), m_video(video), m_mpeg2(mpeg2) {}
  void OnPack(bool mpeg2) override;
  void OnPacket(const PsPacketInfo& packet) override;

  bool showsFourCC = false;
  bool hasTime = false;  // a packet of the stream carried a time stamp
  uint32_t firstTime = 0;  // DTS, or PTS without one
  bool hasMatchingTime = false;  // ... in the stream's own packet syntax
  uint32_t lastMatchingTime = 0;
  uint32_t lastPts = 0;

 private:
  uint8_t m_ident;
  bool m_video;
  bool m_mpeg2;
};

// The reference stream's time in a block: the last of its packets begun there.
class ReferencePass : public PsPacketSink {
 public:
  explicit ReferencePass(uint8_t ident) : m_ident(ident) {}
  void OnPacket(const PsPacketInfo& packet) override;
  int64_t time = -1;  // 100 ns

 private:
  uint8_t m_ident;
};

// The three header bytes that begin the payload of every LPCM packet. They
// are cut out of the samples as they pass (a packet's header may straddle two
// blocks), so that the samples run on unbroken from packet to packet; the
// latest complete one is kept.
constexpr int kLpcmHeaderSize = 3;
struct LpcmHeaderCut {
  uint8_t latest[kLpcmHeaderSize] = {};
  uint8_t partial[kLpcmHeaderSize] = {};
  size_t pending = 0;  // header bytes of the current packet still to come
  // Drops the header bytes at the front of a payload piece; returns how many.
  size_t Cut(const uint8_t* data, size_t size);
};

// One stream's payload into a byte buffer (private stream packets without
// their four substream bytes, LPCM also without its header bytes when a cut
// is given), and the times of the last packet begun.
class PayloadPass : public PsPacketSink {
 public:
  PayloadPass(uint8_t ident, bool video, MTBufferStream& out, LpcmHeaderCut* lpcm = nullptr)
      : m_ident(ident), m_video(video), m_out(out), m_lpcm(lpcm) {}
  void OnPacket(const PsPacketInfo& packet) override;
  void OnPayload(uint8_t streamId, uint8_t ident, const uint8_t* data, size_t size,
                 bool continued) override;
  int64_t pts = -1;  // 100 ns
  int64_t dts = -1;

 private:
  uint8_t m_ident;
  bool m_video;
  MTBufferStream& m_out;
  LpcmHeaderCut* m_lpcm;
};

// Audio details: a stream's packets of one block, private stream packets
// whole with the payload offset of the first, MPEG audio as payload only.
class AudioSamplePass : public PsPacketSink {
 public:
  AudioSamplePass(uint8_t ident, MTBufferStream& out) : m_ident(ident), m_out(out) {}
  void OnPacket(const PsPacketInfo& packet) override;
  void OnPayload(uint8_t streamId, uint8_t ident, const uint8_t* data, size_t size,
                 bool continued) override;
  int startOffset = -1;  // -1 until a packet was collected

 private:
  uint8_t m_ident;
  MTBufferStream& m_out;
};

}  // namespace ps
