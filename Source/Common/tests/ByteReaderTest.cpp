/*
 * Tests ByteReader's reads in both byte orders, its overrun marking and sub-readers, BitReader's
 * bit order, and the TimeBase clock conversions, including saturation and a zero rate.
 */
#include <gtest/gtest.h>

#include "ByteReader.h"
#include "TimeBase.h"

namespace {

TEST(ByteReader, ReadsBothByteOrdersAndMarksOverrun) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  ByteReader r(data, sizeof(data));
  EXPECT_EQ(r.U16LE(), 0x0201);
  EXPECT_EQ(r.U16BE(), 0x0304);
  EXPECT_FALSE(r.Overrun());
  // With two bytes left, a 4-byte read gives 0, sets the overrun mark and uses up what was left.
  EXPECT_EQ(r.U32LE(), 0u);  // only two bytes left
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteReader, SubRangeIsBoundedByTheParent) {
  const uint8_t data[] = {9, 8, 7, 6};
  ByteReader r(data, sizeof(data));
  // Sub takes the next two bytes and moves the parent past them, so the parent then reads 7.
  ByteReader sub = r.Sub(2);
  EXPECT_EQ(sub.U16BE(), 0x0908);
  EXPECT_EQ(sub.U8(), 0);
  EXPECT_TRUE(sub.Overrun());
  EXPECT_EQ(r.U8(), 7);
  // Asking for 5 bytes when 1 is left marks both the sub-reader and the parent as overrun.
  ByteReader bad = r.Sub(5);
  EXPECT_TRUE(bad.Overrun());
  EXPECT_TRUE(r.Overrun());
}

TEST(BitReader, MostSignificantBitFirst) {
  // Reading 1, then 011, then 0100 gives 1, 3 and 4.
  const uint8_t data[] = {0xB4, 0xFF};  // 1011 0100
  BitReader b(data, sizeof(data));
  EXPECT_EQ(b.Bits(1), 1u);
  EXPECT_EQ(b.Bits(3), 3u);
  EXPECT_EQ(b.Bits(4), 4u);
  EXPECT_EQ(b.Bits(8), 0xFFu);
  EXPECT_FALSE(b.Overrun());
  EXPECT_EQ(b.Bits(2), 0u);
  EXPECT_TRUE(b.Overrun());
}

TEST(TimeBase, ConvertsWithoutOverflow) {
  EXPECT_EQ(ClockTo100ns(90000, 90000), 10000000);
  // Per tick this is 10^7 / 90000 = 1000/9 units, so the expected value is 2^33 × 1000 / 9.
  EXPECT_EQ(ClockTo100ns(int64_t(1) << 33, 90000), ((int64_t(1) << 33) * 1000) / 9);
  EXPECT_EQ(Time100nsToClock(10000000, 48000), 48000);
  // 2^62 ticks of a 1 Hz clock would overflow a 64-bit product
  EXPECT_EQ(ClockTo100ns(int64_t(1) << 62, 1), INT64_MAX);
  // A clock rate of 0 gives kNoTime.
  EXPECT_EQ(ClockTo100ns(5, 0), kNoTime);
}

}  // namespace
