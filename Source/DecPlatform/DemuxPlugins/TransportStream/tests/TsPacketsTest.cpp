/*
 * Tests the packet-level helpers directly on packets built with TsBuilder. One test finds the
 * packet size and the first packet's offset from a file's head. Others parse PES time stamps and
 * payload ranges one block at a time through a shared PESContext. The rest cover the time stamp
 * search over packet indices and the search for the last run of good packets before damage. Most
 * tests are tables of cases run in one loop, with the case name in each failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "TsPackets.h"
#include "TsTestSupport.h"

using tstest::MemoryReader;
using tstest::TsBuilder;

namespace {

// A PAT, then count minus one small video PES packets of one packet each 3600 ticks (40 ms) apart:
// exactly count packets, each with a sync byte.
std::vector<uint8_t> Packets(int packetSize, int count) {
  TsBuilder b(packetSize);
  b.Pat({{1, 0x1000}});
  std::vector<uint8_t> payload(100, 0x11);
  for (int i = 1; i < count; ++i) b.Pes(0x100, 0xE0, 90000 + i * 3600, -1, payload);
  return b.Bytes();
}

TEST(TsPacketSize, FoundFromTheLongestChain) {
  struct Case {
    const char* what;
    std::vector<uint8_t> head;
    bool found;
    int size;
    int offset;
  };
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
  std::vector<uint8_t> shifted = junk;
  const auto p188 = Packets(188, 30);
  shifted.insert(shifted.end(), p188.begin(), p188.end());
  std::vector<uint8_t> broken = p188;
  // 5 × 188 = 940 is the sixth packet's sync byte, so the chain starts at the next packet, offset
  // 6 × 188 = 1128.
  broken[5 * 188] = 0x46;  // one lost sync byte rejects the offsets before it
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(4096);
  // Values below 0x40 never equal the sync byte 0x47.
  for (auto& b : noise) b = uint8_t(rng() % 0x40);
  const Case cases[] = {
      {"broadcast", p188, true, 188, 0},
      {"M2TS", Packets(192, 30), true, 192, 4},
      {"204-byte", Packets(204, 30), true, 204, 0},
      {"leading bytes", shifted, true, 188, 5},
      {"broken once", broken, true, 188, 6 * 188},
      {"ten sync bytes are too few", Packets(188, 10), false, 0, 0},
      {"eleven are enough", Packets(188, 11), true, 188, 0},
      {"equal chains keep the smaller size", std::vector<uint8_t>(4096, 0x47), true, 188, 0},
      {"noise", noise, false, 0, 0},
  };
  for (const Case& c : cases) {
    int size = 0, offset = -1;
    // At most 4096 bytes of the head are examined.
    const int count = int(std::min<size_t>(c.head.size(), 4096));
    EXPECT_EQ(TsPacketSizeOf(c.head.data(), count, &size, &offset), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(size, c.size) << c.what;
      EXPECT_EQ(offset, c.offset) << c.what;
    }
  }
}

// A block over one packet of a built stream.
MEDIA_BLOCK BlockOf(uint8_t* packet, int type, int size) {
  MEDIA_BLOCK block = {};
  block.nType = type;
  block.pBuffer = packet;
  block.nDataEnd = size;
  return block;
}

TEST(TsPes, TimeStampsPerStreamKind) {
  struct Case {
    const char* what;
    int type;
    int64_t pts, dts;
    int64_t wantPts, wantDts;
  };
  // PES ticks run at 90 kHz and blocks use 100 ns units, so 90000 ticks is 10000000 and 93600 is
  // 10400000. Audio with a PTS alone also gets it as its DTS, while video keeps a DTS of -1. In
  // the last case bit 32 is dropped, leaving 5 ticks: 555.6, rounded to 556.
  const Case cases[] = {
      {"video, PTS only", 2, 90000, -1, 10000000, -1},
      {"audio, PTS only", 3, 90000, -1, 10000000, 10000000},
      {"video, PTS and DTS", 2, 93600, 90000, 10400000, 10000000},
      {"audio, PTS and DTS", 3, 93600, 90000, 10400000, 10000000},
      {"top bit of 33 dropped", 3, (int64_t(1) << 32) + 5, -1, 556, 556},
  };
  for (const Case& c : cases) {
    TsBuilder b;
    b.Pes(0x100, c.type == 2 ? 0xE0 : 0xC0, c.pts, c.dts, std::vector<uint8_t>(50, 0xAB));
    std::vector<uint8_t> bytes = b.Bytes();
    MEDIA_BLOCK block = BlockOf(bytes.data(), c.type, 188);
    PESContext context;
    // ParseBlock moves nDataOffset past the headers to the 50 payload bytes.
    ParseBlock(&context, &block, 188, CalcFeild(bytes.data()));
    EXPECT_EQ(block.llPTS, c.wantPts) << c.what;
    EXPECT_EQ(block.llDTS, c.wantDts) << c.what;
    EXPECT_EQ(block.nDataEnd - block.nDataOffset, 50) << c.what;
    EXPECT_EQ(bytes[size_t(block.nDataOffset)], 0xAB) << c.what;
  }
}

TEST(TsPes, PayloadRangeStaysInsideTheTransportPacket) {
  for (int size : {188, 192, 204}) {
    // Adaptation lengths run up to 256, past the end of any packet. This covers a length byte that
    // claims more than the packet holds.
    for (int adaptation = 0; adaptation <= 256; ++adaptation) {
      for (int type : {0, 1, 2, 3}) {
        for (bool unitStart : {false, true}) {
          uint8_t packet[204];
          memset(packet, 0, sizeof(packet));
          packet[0] = 0x47;
          packet[1] = uint8_t((unitStart ? 0x40 : 0) | 0x01);
          packet[3] = uint8_t(adaptation ? 0x30 : 0x10);
          packet[4] = uint8_t(adaptation ? adaptation - 1 : 0);
          // A PES start right after the adaptation field, unbounded.
          const int at = 4 + adaptation;
          const uint8_t pes[] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5, 0x21, 0, 1, 0, 1};
          for (size_t i = 0; i < sizeof(pes) && at + int(i) < size; ++i) packet[at + int(i)] = pes[i];
          MEDIA_BLOCK block = BlockOf(packet, type, size);
          block.nDataOffset = 4;
          PESContext context;
          context.state = PESContext::kPayload;  // as if a PES packet were running
          ParseBlock(&context, &block, size, CalcFeild(packet));
          EXPECT_LE(0, block.nDataOffset);
          EXPECT_LE(block.nDataOffset, block.nDataEnd) << size << " " << adaptation << " " << type;
          // Whatever the framing, the payload must stay within the packet's 188 bytes.
          EXPECT_LE(block.nDataEnd, 188) << size << " " << adaptation << " " << type;
        }
      }
    }
  }
}

// A PES header split across two packets: with 192- and 204-byte packets the
// bytes between the two transport packets must not enter the header.
TEST(TsPes, HeaderSplitAcrossPacketsSkipsFramingBytes) {
  for (int size : {188, 192, 204}) {
    TsBuilder b(size);
    const uint8_t first[] = {0, 0, 1, 0xE0, 0x00};
    b.Packet(0x100, true, first, sizeof(first));
    // rest of the header: length 0, flags, PTS, then payload
    std::vector<uint8_t> rest = {0x00, 0x80, 0x80, 0x05, 0x21, 0x00, 0x05, 0xBF, 0x21};
    for (int i = 0; i < 20; ++i) rest.push_back(uint8_t(0xC0 + i));
    b.Packet(0x100, false, rest.data(), int(rest.size()));
    std::vector<uint8_t> bytes = b.Bytes();
    // The 192-byte framing puts its 4 prefix bytes before the sync byte, so the first packet
    // starts at 4.
    const size_t start = size == 192 ? 4 : 0;
    PESContext context;
    MEDIA_BLOCK one = BlockOf(bytes.data() + start, 2, size);
    ParseBlock(&context, &one, size, CalcFeild(one.pBuffer));
    EXPECT_EQ(one.nDataOffset, one.nDataEnd) << size;  // header only, no payload yet
    EXPECT_EQ(one.llPTS, -1);
    MEDIA_BLOCK two = BlockOf(bytes.data() + start + size_t(size), 2, size);
    // The same context carries the partial header over into the second packet.
    ParseBlock(&context, &two, size, CalcFeild(two.pBuffer));
    EXPECT_EQ(two.llPTS, 10000000) << size;  // 21 00 05 BF 21 is 90000 ticks
    ASSERT_EQ(two.nDataEnd - two.nDataOffset, 20) << size;
    EXPECT_EQ(two.pBuffer[two.nDataOffset], 0xC0) << size;
  }
}

TEST(TsPes, SkippedPesPacketsCarryNoPayload) {
  TsBuilder b;
  b.Pes(0x100, 0xBE, 90000, -1, std::vector<uint8_t>(300, 0x55));  // padding: not a media stream id
  b.Pes(0x100, 0xE0, 90000, -1, std::vector<uint8_t>(300, 0x66));
  std::vector<uint8_t> bytes = b.Bytes();
  // Each 300-byte payload needs two packets, so the two PES packets take four.
  ASSERT_EQ(bytes.size(), 4u * 188);
  PESContext context;
  for (int i = 0; i < 4; ++i) {
    MEDIA_BLOCK block = BlockOf(bytes.data() + i * 188, 2, 188);
    ParseBlock(&context, &block, 188, CalcFeild(block.pBuffer));
    // Packets 0 and 1 belong to the skipped stream id and give an empty range; packets 2 and 3
    // give payload.
    if (i < 2) {
      EXPECT_EQ(block.nDataEnd, block.nDataOffset) << i;
    } else {
      EXPECT_GT(block.nDataEnd, block.nDataOffset) << i;
    }
  }
  // A continuation packet met with a fresh parser (after a seek) is not payload.
  PESContext fresh;
  MEDIA_BLOCK block = BlockOf(bytes.data() + 3 * 188, 2, 188);
  ParseBlock(&fresh, &block, 188, CalcFeild(block.pBuffer));
  EXPECT_EQ(block.nDataEnd, block.nDataOffset);
}

TEST(TsSearch, FindBlockDtsMovesTheIndexToThePacket) {
  TsBuilder b;
  b.Pat({{1, 0x1000}});                                   // 0
  b.Pes(0x101, 0xC0, 1000, -1, std::vector<uint8_t>(10));  // 1: audio
  b.Pes(0x100, 0xE0, 2000, -1, std::vector<uint8_t>(10));  // 2: video, PTS only
  b.Pes(0x100, 0xE0, 5000, 3000, std::vector<uint8_t>(10));  // 3: video with DTS
  b.Pes(0x101, 0xC0, 4000, -1, std::vector<uint8_t>(10));  // 4: audio
  MemoryReader mem(b.Bytes());
  ReaderView reader(mem.Reader());
  struct Case {
    const char* what;
    int64_t from;
    int maxPackets;
    int type;
    unsigned pid;
    int backward;
    int64_t want;
    int64_t wantIndex;
  };
  // Types 2 and 3 are video and audio, and pid 0 accepts any stream. The index is a packet number,
  // left where the search stopped, or unchanged when nothing turns up within maxPackets. Audio
  // accepts a PTS alone but video needs a DTS, so a video search from 0 skips packet 2 and stops
  // at 3.
  const Case cases[] = {
      {"any PID as audio", 0, 10, 3, 0, 0, PesTicksTo100ns(1000), 1},
      {"video needs a DTS", 0, 10, 2, 0x100, 0, PesTicksTo100ns(3000), 3},
      {"audio PID forward", 2, 10, 3, 0x101, 0, PesTicksTo100ns(4000), 4},
      {"audio PID backward", 3, 10, 3, 0x101, 1, PesTicksTo100ns(1000), 1},
      {"limited", 0, 3, 2, 0x100, 0, -1, 0},
      {"past the end", 9, 10, 3, 0, 0, -1, 9},
      {"before the start", 1, 5, 2, 0x100, 1, -1, 1},
  };
  for (const Case& c : cases) {
    int64_t index = c.from;
    // After the packet limit come the packet size 188 and a start offset of 0, then the type, the
    // pid and the direction.
    EXPECT_EQ(find_block_dts(nullptr, reader, index, c.maxPackets, 188, 0, c.type, c.pid, c.backward),
              c.want)
        << c.what;
    EXPECT_EQ(index, c.wantIndex) << c.what;
  }
}

TEST(TsSearch, LastContinuousBlockBeforeDamage) {
  std::vector<uint8_t> bytes = Packets(188, 60);
  const size_t good = bytes.size();
  std::mt19937 rng(3);
  // 5000 bytes below 0x40 hold no sync byte.
  for (int i = 0; i < 5000; ++i) bytes.push_back(uint8_t(rng() % 0x40));
  MemoryReader mem(bytes);
  ReaderView reader(mem.Reader());
  // The result must be a packet start inside the good part: a multiple of 188 that holds 0x47.
  const int64_t at = find_last_continuous_block(reader, 0, int64_t(bytes.size()), 188);
  ASSERT_GE(at, 0);
  EXPECT_LT(at, int64_t(good));
  EXPECT_EQ(at % 188, 0);
  EXPECT_EQ(bytes[size_t(at)], 0x47);

  std::vector<uint8_t> noise(50000);
  for (auto& b : noise) b = uint8_t(rng() % 0x40);
  MemoryReader none(noise);
  ReaderView noiseReader(none.Reader());
  // With no sync byte anywhere, the search gives -1.
  EXPECT_EQ(find_last_continuous_block(noiseReader, 0, int64_t(noise.size()), 188), -1);
}

}  // namespace
