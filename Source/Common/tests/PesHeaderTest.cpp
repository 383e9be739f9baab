/*
 * Tests ParsePesHeader on packet headers built byte by byte. The cases cover MPEG-2 headers with
 * PTS and DTS, MPEG-1 headers with stuffing and a buffer-size field, streams without an optional
 * header, truncated input and contradictory fields. PutStamp and Mpeg2Header assemble the bytes,
 * and each test checks the returned status and the sizes and stamps written into PesHeader.
 * PesTicksTo100ns is also tested for rounding.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PesHeader.h"

namespace {

// A 5-byte time-stamp field with the given 4-bit prefix and marker bits.
void PutStamp(std::vector<uint8_t>& out, unsigned prefix, uint64_t t) {
  // The 33-bit stamp is split into 3, 15 and 15 bits, and each part is followed by a marker bit of
  // 1; the prefix fills the top nibble of the first byte.
  out.push_back(uint8_t(prefix << 4 | ((t >> 30) & 7) << 1 | 1));
  out.push_back(uint8_t(t >> 22));
  out.push_back(uint8_t(((t >> 15) & 0x7F) << 1 | 1));
  out.push_back(uint8_t(t >> 7));
  out.push_back(uint8_t((t & 0x7F) << 1 | 1));
}

// flags is the two-bit stamp indicator. A value of 2 writes a PTS with prefix 2, and 3 writes a
// PTS with prefix 3 followed by a DTS with prefix 1. extra appends 0xFF stuffing, and length fills
// bytes 4 and 5.
std::vector<uint8_t> Mpeg2Header(uint8_t sid, unsigned flags, uint64_t pts, uint64_t dts,
                                 uint16_t length = 0, int extra = 0) {
  std::vector<uint8_t> h = {0, 0, 1, sid, uint8_t(length >> 8), uint8_t(length), 0x80,
                            uint8_t(flags << 6), 0};
  if (flags & 2) PutStamp(h, flags == 3 ? 3 : 2, pts);
  if (flags == 3) PutStamp(h, 1, dts);
  for (int i = 0; i < extra; ++i) h.push_back(0xFF);
  // The header data length counts everything after the 9 fixed bytes; for example, 10 stamp bytes
  // plus 2 stuffing bytes give 12.
  h[8] = uint8_t(h.size() - 9);
  return h;
}

TEST(PesHeader, Mpeg2TimeStampsAreThirtyThreeBits) {
  // The pts needs bit 32 and dts has all 33 bits set, so any cut to 32 bits would change both
  // values.
  const uint64_t pts = (uint64_t(1) << 32) + 5, dts = 0x1FFFFFFFF;
  const auto h = Mpeg2Header(0xE0, 3, pts, dts, 0, 2);
  PesHeader out;
  ASSERT_EQ(ParsePesHeader(h.data(), h.size(), &out, false), PesStatus::kOk);
  EXPECT_EQ(out.syntax, kPesMpeg2);
  EXPECT_EQ(out.headerSize, 9u + 12u);
  EXPECT_TRUE(out.hasPts);
  EXPECT_TRUE(out.hasDts);
  EXPECT_EQ(out.pts, pts);
  EXPECT_EQ(out.dts, dts);
  EXPECT_EQ(out.TotalSize(), 0u);
}

TEST(PesHeader, ShortDataAsksForMoreAtEveryCut) {
  const auto h = Mpeg2Header(0xC0, 2, 1234, 0, 200);
  // Every shorter prefix, the empty one included, must ask for more data rather than be reported
  // invalid.
  for (size_t cut = 0; cut < h.size(); ++cut) {
    PesHeader out;
    EXPECT_EQ(ParsePesHeader(h.data(), cut, &out, false), PesStatus::kNeedMore) << cut;
  }
  PesHeader out;
  ASSERT_EQ(ParsePesHeader(h.data(), h.size(), &out, false), PesStatus::kOk);
  EXPECT_EQ(out.pts, 1234u);
  EXPECT_FALSE(out.hasDts);
  // The total size is the 6 bytes through the length field plus the length: 6 + 200 = 206.
  EXPECT_EQ(out.TotalSize(), 206u);
}

TEST(PesHeader, ContradictoryFieldsAreInvalid) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto noRoomForPts = Mpeg2Header(0xE0, 2, 1, 0);
  // Two header data bytes cannot hold the 5-byte PTS that the flag announces.
  noRoomForPts[8] = 2;  // PTS flag with 2 header data bytes
  auto noRoomForDts = Mpeg2Header(0xE0, 3, 1, 2);
  // Seven bytes cover the PTS but not the DTS that follows it.
  noRoomForDts[8] = 7;
  auto headerPastPacket = Mpeg2Header(0xE0, 2, 1, 0, 4);  // 14-byte header in a 10-byte packet
  const Case cases[] = {
      {"no start code", {0, 0, 2, 0xE0, 0, 0, 0x80, 0, 0}},
      {"not a stream id", {0, 0, 1, 0xB3, 0, 0, 0x80, 0, 0}},
      {"PTS flag without room", noRoomForPts},
      {"DTS flag without room", noRoomForDts},
      {"header longer than packet", headerPastPacket},
      {"MPEG-1 syntax refused", {0, 0, 1, 0xE0, 0, 8, 0x0F, 0, 0}},
  };
  for (const Case& c : cases) {
    PesHeader out;
    EXPECT_EQ(ParsePesHeader(c.bytes.data(), c.bytes.size(), &out, false), PesStatus::kInvalid)
        << c.what;
  }
  PesHeader out;
  // A null buffer is invalid even though its claimed size would hold a full header.
  EXPECT_EQ(ParsePesHeader(nullptr, 9, &out, true), PesStatus::kInvalid);
}

TEST(PesHeader, Mpeg1FormsWithStuffingAndBufferSize) {
  // After two 0xFF stuffing bytes, 0x60 starts with the bits 01, which begin the two-byte
  // buffer-size field ahead of the stamps.
  std::vector<uint8_t> h = {0, 0, 1, 0xE0, 0, 40, 0xFF, 0xFF, 0x60, 0x10};
  PutStamp(h, 3, 900000);
  PutStamp(h, 1, 896400);
  PesHeader out;
  ASSERT_EQ(ParsePesHeader(h.data(), h.size(), &out, true), PesStatus::kOk);
  EXPECT_EQ(out.syntax, kPesMpeg1);
  EXPECT_EQ(out.headerSize, h.size());
  EXPECT_EQ(out.pts, 900000u);
  EXPECT_EQ(out.dts, 896400u);
  EXPECT_FALSE(out.tooMuchStuffing);

  std::vector<uint8_t> none = {0, 0, 1, 0xC0, 0, 10};
  // Seventeen stuffing bytes set tooMuchStuffing, yet parsing still returns kOk; the final 0x0F
  // byte announces no stamps.
  none.insert(none.end(), 17, 0xFF);
  none.push_back(0x0F);
  none[5] = uint8_t(none.size() - 6);
  ASSERT_EQ(ParsePesHeader(none.data(), none.size(), &out, true), PesStatus::kOk);
  EXPECT_TRUE(out.tooMuchStuffing);
  EXPECT_FALSE(out.hasPts);
}

TEST(PesHeader, StreamsWithoutOptionalHeader) {
  const uint8_t padding[] = {0, 0, 1, 0xBE, 0x01, 0x00};
  PesHeader out;
  ASSERT_EQ(ParsePesHeader(padding, sizeof(padding), &out, false), PesStatus::kOk);
  EXPECT_EQ(out.syntax, kPesNoOptionalHeader);
  EXPECT_EQ(out.headerSize, 6u);
  // The length field 0x0100 is 256, so the total is 6 + 256 = 262.
  EXPECT_EQ(out.TotalSize(), 262u);
  EXPECT_FALSE(PesHasOptionalHeader(0xBF));
  EXPECT_TRUE(PesHasOptionalHeader(0xBD));
  EXPECT_TRUE(PesHasOptionalHeader(0xE7));
}

TEST(PesHeader, TicksRoundToNearestUnit) {
  // A 90 kHz tick is 1000/9 units of 100 ns, rounded to the nearest unit: 5 ticks give 555.6, so
  // 556, and 1 tick gives 111.1, so 111.
  EXPECT_EQ(PesTicksTo100ns(5), 556);
  EXPECT_EQ(PesTicksTo100ns(90000), 10000000);
  EXPECT_EQ(PesTicksTo100ns(1), 111);
  EXPECT_EQ(PesTicksTo100ns(0xFFFFFFFFu), int64_t((0xFFFFFFFFull * 1000 + 4) / 9));
}

}  // namespace
