// The plain exports around the decoder: what they accept and refuse.
#include <gtest/gtest.h>

#include <vector>

#include "SpuUnits.h"
#include "SubPicExports.h"

namespace {

MEDIA_BLOCK Block(int32_t type, std::vector<uint8_t>& bytes, int32_t offset) {
  MEDIA_BLOCK b{};
  b.nType = type;
  b.pBuffer = bytes.data();
  b.nDataOffset = offset;
  b.nDataEnd = int32_t(bytes.size());
  return b;
}

TEST(SubPicExports, TakeSubPictureBlocksOnlyAndHandOutTheDecodersRecord) {
  std::vector<uint8_t> palette(48, 0x80);
  unsigned char* buffers[8] = {palette.data()};
  EXPECT_EQ(ST_DVDInit(720, 576, nullptr), nullptr);
  unsigned char* none[8] = {};
  EXPECT_EQ(ST_DVDInit(720, 576, none), nullptr);
  void* d = ST_DVDInit(64, 32, buffers);
  ASSERT_NE(d, nullptr);

  spu::UnitSpec s;
  s.top = spu::RleWriter().Run(4, 1).Align().Bytes();
  s.x2 = 3;
  std::vector<uint8_t> bytes(3, 0xEE);  // the demuxer's own bytes before the payload
  const std::vector<uint8_t> unit = spu::MakeUnit(s);
  bytes.insert(bytes.end(), unit.begin(), unit.end());

  MEDIA_BLOCK video = Block(MEDIA_BLOCK_VIDEO, bytes, 3);
  EXPECT_EQ(ST_DVDPutData(d, &video), 1);
  EXPECT_EQ(ST_DVDPutData(nullptr, &video), 1);
  EXPECT_EQ(ST_DVDPutData(d, nullptr), 1);
  EXPECT_EQ(ST_DVDGetNextFrame(d), nullptr);

  MEDIA_BLOCK sub = Block(MEDIA_BLOCK_SUBPIC, bytes, 3);
  EXPECT_EQ(ST_DVDPutData(d, &sub), 0);
  SubPicFrame* f = ST_DVDGetNextFrame(d);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->nStride, 64);
  EXPECT_EQ(f->nHeight, 32);
  EXPECT_EQ(f->pA[3], 240);
  EXPECT_EQ(f->nBoxWidth, 4);
  EXPECT_EQ(ST_DVDGetNextFrame(d), nullptr);

  // An empty or inverted payload is taken and adds nothing.
  MEDIA_BLOCK empty = Block(MEDIA_BLOCK_SUBPIC, bytes, int32_t(bytes.size()));
  EXPECT_EQ(ST_DVDPutData(d, &empty), 0);
  empty.nDataOffset = empty.nDataEnd + 5;
  EXPECT_EQ(ST_DVDPutData(d, &empty), 0);
  EXPECT_EQ(ST_DVDGetNextFrame(d), nullptr);

  // A half unit, then a reset: the next whole unit decodes on its own.
  sub.nDataEnd = 10;
  EXPECT_EQ(ST_DVDPutData(d, &sub), 0);
  EXPECT_EQ(ST_DVDReset(d), d);
  sub.nDataEnd = int32_t(bytes.size());
  EXPECT_EQ(ST_DVDPutData(d, &sub), 0);
  EXPECT_EQ(ST_DVDGetNextFrame(d), f);

  EXPECT_EQ(ST_DVDReset(nullptr), nullptr);
  EXPECT_EQ(ST_DVDGetNextFrame(nullptr), nullptr);
  ST_DVDClose(nullptr);
  ST_DVDClose(d);
}

}  // namespace
