/*
 * Feeds built program-stream bytes to PsPacketParser::ParseBlock, either whole or cut into blocks,
 * with a Recorder sink. The Recorder keeps each pack's MPEG-2 flag, a Seen copy of each packet's
 * header facts, and the payload joined per identifier. Most tests compare a cut feed with the
 * whole feed. A header, start code or payload split at any byte must therefore be held back and
 * finished in the next call to the same parser. Other tests check which malformed packets are
 * stepped over by their length, what stops a block, and the tick conversions PtsTo100ns and
 * RepairVideoDts.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "PsBytes.h"
#include "PsPacketParser.h"

using namespace pstest;
using ps::PsPacketInfo;
using ps::PsPacketParser;
using ps::PsParseResult;

namespace {

// A plain copy of the PsPacketInfo fields a test checks, so whole packet records can be compared
// with == and printed in one assertion; the times are the parser's 32-bit values.
struct Seen {
  uint8_t streamId, ident;
  bool mpeg2, hasPts, hasDts;
  uint32_t pts, dts;
  size_t headerSize;
  bool operator==(const Seen& o) const {
    return streamId == o.streamId && ident == o.ident && mpeg2 == o.mpeg2 && hasPts == o.hasPts &&
           hasDts == o.hasDts && pts == o.pts && dts == o.dts && headerSize == o.headerSize;
  }
};

class Recorder : public ps::PsPacketSink {
 public:
  void OnPack(bool mpeg2) override { packs.push_back(mpeg2); }
  void OnPacket(const PsPacketInfo& p) override {
    packets.push_back({p.streamId, p.ident, p.mpeg2, p.hasPts, p.hasDts, p.pts, p.dts, p.headerSize});
  }
  // Keyed by ident rather than stream id, so private stream 1 substreams land apart, and the
  // pieces of one packet spread over blocks join into one buffer; the continued flag is ignored
  // here.
  void OnPayload(uint8_t, uint8_t ident, const uint8_t* data, size_t size, bool) override {
    Bytes& to = payload[ident];
    to.insert(to.end(), data, data + size);
  }
  std::vector<bool> packs;
  std::vector<Seen> packets;
  std::map<uint8_t, Bytes> payload;
};

// Feeds the bytes in pieces of the given sizes (the rest in one piece).
Recorder Feed(const Bytes& stream, std::vector<size_t> cuts, PsParseResult* last = nullptr) {
  Recorder rec;
  PsPacketParser parser;
  size_t pos = 0;
  // The stream's end is always added as the last cut, so the tail is parsed; cuts past the end
  // clamp to it and cuts behind the position are dropped, so cuts {5, 3} give the blocks [0,5) and
  // [5,end). A cut equal to the position makes a call with zero bytes.
  cuts.push_back(stream.size());
  for (size_t cut : cuts) {
    cut = std::min(cut, stream.size());
    if (cut < pos) continue;
    const PsParseResult r = parser.ParseBlock(stream.data() + pos, cut - pos, rec);
    // Only the result of the final call is kept.
    if (last) *last = r;
    pos = cut;
  }
  return rec;
}

// Two packs with five packets and a padding packet: video with both times, substream 0x80 with a
// PTS only, video with the longest header data and no times, a pack with 7 stuffing bytes,
// substream 0xA0, and audio whose PTS needs all 33 bits; -1 leaves a time out.
Bytes DvdLikeStream() {
  Bytes s = Mpeg2Pack();
  Append(s, Mpeg2Pes(0xE0, Pattern(300, 1), 48600, 45000));
  Append(s, Mpeg2Pes(0xBD, Pattern(200, 2), 48120, -1, 0, {0x80, 0x01, 0x00, 0x01}));
  Append(s, Mpeg2Pes(0xE0, Pattern(120, 3), -1, -1, 255));  // longest header data
  Append(s, Padding(40));
  Append(s, Mpeg2Pack(7));
  Append(s, Mpeg2Pes(0xBD, Pattern(90, 4), 51000, -1, 0, {0xA0, 0x01, 0x00, 0x01}));
  Append(s, Mpeg2Pes(0xC0, Pattern(64, 5), 0x1FFFFFFFFll, -1));  // 33-bit value
  return s;
}

TEST(ProgramStreamParser, ReadsPacksPacketsTimeStampsAndPayload) {
  const Recorder rec = Feed(DvdLikeStream(), {});
  EXPECT_EQ(rec.packs, (std::vector<bool>{true, true}));
  ASSERT_EQ(rec.packets.size(), 5u);
  // A header is 9 fixed bytes plus 5 per time stamp, so 9 + 5 + 5 = 19 here and 9 + 5 + 4
  // substream bytes = 18 below; a packet without a DTS reports its PTS as the DTS.
  EXPECT_EQ(rec.packets[0], (Seen{0xE0, 0xE0, true, true, true, 48600, 45000, 19}));
  // Private stream 1: the substream is the identifier; its four bytes are header.
  EXPECT_EQ(rec.packets[1], (Seen{0xBD, 0x80, true, true, false, 48120, 48120, 18}));
  EXPECT_EQ(rec.packets[2], (Seen{0xE0, 0xE0, true, false, false, 0, 0, 9 + 255}));
  EXPECT_EQ(rec.packets[3].ident, 0xA0);
  EXPECT_EQ(rec.packets[4].pts, 0xFFFFFFFFu);  // the low 32 bits
  Bytes video = Pattern(300, 1);
  Append(video, Pattern(120, 3));
  // The two 0xE0 packets join in stream order; the padding is reported neither as a packet nor as
  // payload.
  EXPECT_EQ(rec.payload.at(0xE0), video);
  EXPECT_EQ(rec.payload.at(0x80), Pattern(200, 2));
  EXPECT_EQ(rec.payload.at(0xA0), Pattern(90, 4));
  EXPECT_EQ(rec.payload.at(0xC0), Pattern(64, 5));
}

// A header, a start code or a payload cut by a block boundary at any byte
// gives what the whole stream gives.
TEST(ProgramStreamParser, EverySplitPointGivesTheSameResult) {
  const Bytes s = DvdLikeStream();
  const Recorder whole = Feed(s, {});
  // Each cut from 1 to size − 1 makes exactly two blocks, so every byte position is a boundary
  // once.
  for (size_t cut = 1; cut < s.size(); ++cut) {
    const Recorder split = Feed(s, {cut});
    ASSERT_EQ(split.packets, whole.packets) << "cut at " << cut;
    ASSERT_EQ(split.payload, whole.payload) << "cut at " << cut;
    ASSERT_EQ(split.packs, whole.packs) << "cut at " << cut;
  }
}

TEST(ProgramStreamParser, TinyPiecesNeverOverrunTheHeldBackHeader) {
  const Bytes s = DvdLikeStream();
  const Recorder whole = Feed(s, {});
  // 264 is the longest header, 9 + 255, so pieces of 263, 264 and 265 bytes end just before, at
  // and just after such a length, alongside pieces of one to seven bytes.
  for (size_t piece : {1u, 2u, 3u, 7u, 263u, 264u, 265u}) {
    std::vector<size_t> cuts;
    for (size_t p = piece; p < s.size(); p += piece) cuts.push_back(p);
    const Recorder split = Feed(s, cuts);
    EXPECT_EQ(split.packets, whole.packets) << piece;
    EXPECT_EQ(split.payload, whole.payload) << piece;
  }
}

TEST(ProgramStreamParser, ContinuedPayloadIsReportedAsContinued) {
  struct Continued : ps::PsPacketSink {
    void OnPayload(uint8_t, uint8_t ident, const uint8_t*, size_t size, bool continued) override {
      calls.push_back({ident, size, continued});
    }
    struct Call {
      uint8_t ident;
      size_t size;
      bool continued;
    };
    std::vector<Call> calls;
  } sink;
  Bytes s = Mpeg2Pack();
  Append(s, Mpeg2Pes(0xC0, Pattern(100), 9000));
  PsPacketParser parser;
  // 14 pack bytes, then 9 + 5 header bytes for the PTS packet, then 40 of its 100 payload bytes;
  // the second block from 68 carries the other 60, which come flagged as continued.
  parser.ParseBlock(s.data(), 14 + 14 + 40, sink);
  parser.ParseBlock(s.data() + 68, s.size() - 68, sink);
  ASSERT_EQ(sink.calls.size(), 2u);
  EXPECT_EQ(sink.calls[0].size, 40u);
  EXPECT_FALSE(sink.calls[0].continued);
  EXPECT_EQ(sink.calls[1].ident, 0xC0);
  EXPECT_EQ(sink.calls[1].size, 60u);
  EXPECT_TRUE(sink.calls[1].continued);
}

TEST(ProgramStreamParser, Mpeg1Headers) {
  struct Case {
    Bytes packet;
    Seen expect;
    size_t payload;
  };
  // MPEG-1 packs report false to OnPack. The header sizes differ by 5 bytes for the DTS (18
  // against 13) and by 16 bytes for the 16 stuffing bytes of the last case (29 against 13).
  const std::vector<Case> cases = {
      {Mpeg1Pes(0xE0, Pattern(50), 3600, 0), {0xE0, 0xE0, false, true, true, 3600, 0, 18}, 50},
      {Mpeg1Pes(0xC0, Pattern(50), 7200), {0xC0, 0xC0, false, true, false, 7200, 7200, 13}, 50},
      {Mpeg1Pes(0xC0, Pattern(50), -1, -1, 0, false), {0xC0, 0xC0, false, false, false, 0, 0, 7}, 50},
      {Mpeg1Pes(0xE0, Pattern(20), 90, -1, 16), {0xE0, 0xE0, false, true, false, 90, 90, 29}, 20},
  };
  for (const Case& c : cases) {
    Bytes s = Mpeg1Pack();
    Append(s, c.packet);
    const Recorder rec = Feed(s, {});
    EXPECT_EQ(rec.packs, (std::vector<bool>{false}));
    ASSERT_EQ(rec.packets.size(), 1u);
    EXPECT_EQ(rec.packets[0], c.expect);
    EXPECT_EQ(rec.payload.at(c.expect.ident).size(), c.payload);
  }
}

// 17 stuffing bytes, one more than the last MPEG-1 case accepts, leave the video packet
// unreported, yet its length still leads the parser to the audio packet behind it.
TEST(ProgramStreamParser, TooMuchStuffingSkipsThePacketByItsLength) {
  Bytes s = Mpeg1Pack();
  Append(s, Mpeg1Pes(0xE0, Pattern(30), 90, -1, 17));
  Append(s, Mpeg1Pes(0xC0, Pattern(30), 180));
  const Recorder rec = Feed(s, {});
  ASSERT_EQ(rec.packets.size(), 1u);
  EXPECT_EQ(rec.packets[0].streamId, 0xC0);
}

TEST(ProgramStreamParser, EndCodeAndWeirdPackHeaderStopTheBlock) {
  struct Case {
    Bytes tail;
    PsParseResult result;
  };
  // An end code, or a pack start code followed by a 0 byte, ends parsing of the block with its own
  // result, so the packet after it is never reported.
  const std::vector<Case> cases = {
      {{0, 0, 1, 0xB9}, PsParseResult::kEndCode},
      {{0, 0, 1, 0xBA, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9}, PsParseResult::kBadPack},
  };
  for (const Case& c : cases) {
    Bytes s = Mpeg2Pack();
    Append(s, c.tail);
    Append(s, Mpeg2Pes(0xE0, Pattern(10), 90));  // dropped with the rest of the block
    PsParseResult result;
    const Recorder rec = Feed(s, {}, &result);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(rec.packets.empty());
  }
}

TEST(ProgramStreamParser, OtherPacketsAreSkippedByTheirLengthAcrossBlocks) {
  Bytes s = Mpeg2Pack();
  Append(s, Padding(3000));  // longer than a block
  Append(s, Mpeg2Pes(0xE0, Pattern(10), 90));
  // The 3000-byte padding packet is longer than the 2048-byte first block, so the skip by length
  // must carry over into the second call.
  const Recorder rec = Feed(s, {2048});
  ASSERT_EQ(rec.packets.size(), 1u);
  EXPECT_EQ(rec.packets[0].pts, 90u);
}

TEST(ProgramStreamParser, ContradictoryHeadersAreSkipped) {
  // A header-data length longer than the packet, and a PTS flag without room.
  Bytes bad1 = {0, 0, 1, 0xE0, 0, 5, 0x81, 0x80, 200, 0, 0};
  Bytes bad2 = Mpeg2Pes(0xE0, Pattern(8));
  bad2[7] = 0xC0;  // PTS and DTS flagged, zero header data
  // Each bad packet is followed by a good audio packet, which must be the only one reported.
  for (const Bytes& bad : {bad1, bad2}) {
    Bytes s = Mpeg2Pack();
    Append(s, bad);
    Append(s, Mpeg2Pes(0xC0, Pattern(10), 90));
    const Recorder rec = Feed(s, {});
    ASSERT_EQ(rec.packets.size(), 1u);
    EXPECT_EQ(rec.packets[0].streamId, 0xC0);
  }
}

// Each header of a pack alone in a block that ends one byte (or more) before
// the header does: nothing is reported and nothing past the block is read
// (the blocks are heap copies of their exact size, for the sanitizer); the
// rest in the next block gives what the whole unit gives.
TEST(ProgramStreamParser, HeadersCutShortAreHeldBackWithoutReadingPastTheBlock) {
  // Each unit is a single pack or packet; header counts the bytes up to the end of its header,
  // including any stuffing or substream bytes.
  struct Case {
    const char* name;
    Bytes unit;
    size_t header;  // bytes up to the end of the header
  };
  const std::vector<Case> cases = {
      {"MPEG-2 pack", Mpeg2Pack(), 14},
      {"MPEG-2 pack with stuffing", Mpeg2Pack(7), 21},
      {"MPEG-1 pack", Mpeg1Pack(), 12},
      {"packet length", Mpeg2Pes(0xC0, Pattern(10), 90), 6},
      {"MPEG-2 packet header", Mpeg2Pes(0xE0, Pattern(10), 900, 800), 19},
      {"longest MPEG-2 packet header", Mpeg2Pes(0xE0, Pattern(10), -1, -1, 255), 9 + 255},
      {"substream bytes", Mpeg2Pes(0xBD, Pattern(10), 90, -1, 0, {0x80, 1, 0, 1}), 18},
      {"MPEG-1 packet header", Mpeg1Pes(0xE0, Pattern(10), 3600, 0, 16), 34},
  };
  for (const Case& c : cases) {
    const Recorder whole = Feed(c.unit, {});
    ASSERT_EQ(whole.packs.size() + whole.packets.size(), 1u) << c.name;
    // Every cut from 1 to header − 1 leaves the header incomplete in the first block, which must
    // return kDone and report nothing; feeding the rest to the same parser must then match the
    // whole feed.
    for (size_t cut = 1; cut < c.header; ++cut) {
      Recorder rec;
      PsPacketParser parser;
      const Bytes head(c.unit.begin(), c.unit.begin() + long(cut));
      EXPECT_EQ(parser.ParseBlock(head.data(), head.size(), rec), PsParseResult::kDone);
      EXPECT_TRUE(rec.packs.empty() && rec.packets.empty() && rec.payload.empty())
          << c.name << " cut to " << cut;
      const Bytes rest(c.unit.begin() + long(cut), c.unit.end());
      parser.ParseBlock(rest.data(), rest.size(), rec);
      EXPECT_EQ(rec.packs, whole.packs) << c.name << " cut to " << cut;
      EXPECT_EQ(rec.packets, whole.packets) << c.name << " cut to " << cut;
      EXPECT_EQ(rec.payload, whole.payload) << c.name << " cut to " << cut;
    }
  }
}

// A header that claims one byte more than its packet holds is refused, and
// the packet is stepped over by its length.
TEST(ProgramStreamParser, HeadersOneByteLongerThanTheirPacketAreRefused) {
  // With no payload and both times, the 10 header data bytes fill the packet; raising the header
  // data length at byte 8 by one claims a byte the packet lacks. The audio packet carries three of
  // the four substream bytes.
  Bytes video = Mpeg2Pes(0xE0, {}, 900, 800);  // header data fills the packet
  video[8] = uint8_t(video[8] + 1);
  Bytes audio = Mpeg2Pes(0xBD, {}, 90, -1, 0, {0x80, 1, 0});  // a substream byte short
  for (const Bytes& bad : {video, audio}) {
    Bytes s = Mpeg2Pack();
    Append(s, bad);
    Append(s, Mpeg2Pes(0xC0, Pattern(10), 90));
    // A copy of exact size, so a sanitizer sees any read past its end.
    const Bytes block(s);
    Recorder rec;
    PsPacketParser parser;
    parser.ParseBlock(block.data(), block.size(), rec);
    ASSERT_EQ(rec.packets.size(), 1u);
    EXPECT_EQ(rec.packets[0].streamId, 0xC0);
  }
}

TEST(ProgramStreamParser, GarbageNeverReadsOutOfBounds) {
  // A fixed seed, so every run damages the same bytes. Each round overwrites 20 random positions,
  // about a third of them with 0, and feeds the result in random pieces of 1 to 300 bytes; nothing
  // is checked but that parsing ends without an out-of-bounds read.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    Bytes s = DvdLikeStream();
    for (int i = 0; i < 20; ++i) s[rng() % s.size()] = uint8_t(rng() % 3 == 0 ? 0 : rng());
    std::vector<size_t> cuts;
    for (size_t p = rng() % 300 + 1; p < s.size(); p += rng() % 300 + 1) cuts.push_back(p);
    // Heap copies of each piece let the sanitizer see any overrun.
    Recorder rec;
    PsPacketParser parser;
    size_t pos = 0;
    cuts.push_back(s.size());
    for (size_t cut : cuts) {
      Bytes piece(s.begin() + long(pos), s.begin() + long(cut));
      parser.ParseBlock(piece.data(), piece.size(), rec);
      pos = cut;
    }
  }
}

// 90 kHz ticks become 100 ns units by ×1000/9, rounded to nearest: 1 tick is 111.1 → 111, 5 ticks
// are 555.6 → 556, and 0xFFFFFFFF ticks are 477218588333.3 → 477218588333.
TEST(ProgramStreamTime, TicksBecomeRounded100nsUnits) {
  EXPECT_EQ(ps::PtsTo100ns(0), 0);
  EXPECT_EQ(ps::PtsTo100ns(1), 111);        // 111.1
  EXPECT_EQ(ps::PtsTo100ns(5), 556);        // 555.6
  EXPECT_EQ(ps::PtsTo100ns(128160), 14240000);  // 1.424 s
  EXPECT_EQ(ps::PtsTo100ns(0xFFFFFFFFu), 477218588333);
}

// A DTS 0x10000000 ticks after the PTS is replaced by the PTS; one tick less, or a DTS before the
// PTS, is kept.
TEST(ProgramStreamTime, WrappedVideoDtsFallsBackToThePts) {
  EXPECT_EQ(ps::RepairVideoDts(100, 0x10000064u), 100u);
  EXPECT_EQ(ps::RepairVideoDts(100, 0x10000063u), 0x10000063u);
  EXPECT_EQ(ps::RepairVideoDts(5000, 1000), 1000u);
}

}  // namespace
