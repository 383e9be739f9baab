// Picture frames: layout of the one plane buffer, black fill, copies between
// frames of equal and differing strides, and packet wrapping.
#include <gtest/gtest.h>

#include <vector>

#include "DecoderHub/MediaFrame.h"
#include "DemuxHost/DemuxInterface.h"

namespace {

// For 5 x 3 the luma plane is 15 bytes and each chroma plane is 3 x 2 = 6 bytes. V therefore
// starts at 15 and U at 21, and clearing writes 16 to the luma and 128 to 12 chroma bytes.
TEST(MediaFrame, CreateLaysOutOneBufferInYV12Order) {
  MEDIA_FRAME* f = CreateYV12Frame(5, 3, false, true);
  ASSERT_TRUE(f);
  const YUVImage& img = f->video.image;
  EXPECT_EQ(f->nType, 2);
  EXPECT_EQ(f->video.nKind, 1);
  EXPECT_EQ(img.nFormat, 2);
  EXPECT_EQ(img.nWidth, 5);
  EXPECT_EQ(img.nHeight, 3);
  EXPECT_EQ(img.nPitchY, 5);
  EXPECT_EQ(img.nPitchU, 3);
  EXPECT_EQ(img.nPitchV, 3);
  EXPECT_EQ(img.pV, img.pY + 15);
  EXPECT_EQ(img.pU, img.pV + 6);  // chroma planes of 3 x 2
  EXPECT_EQ(img.pA, nullptr);
  EXPECT_EQ(f->llTimeStamp, -1);
  EXPECT_EQ(f->llPTS, -1);
  EXPECT_EQ(f->nDuration, 0);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(img.pY[i], 16);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(img.pV[i], 128);
  // The buffer has its 512 spare bytes behind the planes.
  img.pU[6 + 511] = 1;
  ReleaseYV12Frame(f);
}

// For 4 x 4 each chroma plane is 2 x 2 = 4 bytes, so alpha starts 4 bytes after U. A zero or
// negative size yields null, and releasing null is harmless.
TEST(MediaFrame, AlphaPlaneFollowsTheColourPlanes) {
  MEDIA_FRAME* f = CreateYV12Frame(4, 4, true, true);
  ASSERT_TRUE(f);
  const YUVImage& img = f->video.image;
  ASSERT_EQ(img.pA, img.pU + 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(img.pA[i], 255);
  ReleaseYV12Frame(f);
  EXPECT_EQ(CreateYV12Frame(0, 4, false, false), nullptr);
  EXPECT_EQ(CreateYV12Frame(4, -1, false, false), nullptr);
  ReleaseYV12Frame(nullptr);
}

// Writes every byte up to the pitch, including padding, with values that differ by plane, row and
// column. Values wrap at 256.
void Fill(MEDIA_FRAME* f, int seed) {
  YUVImage& img = f->video.image;
  for (int r = 0; r < img.nHeight; ++r)
    for (int c = 0; c < img.nPitchY; ++c) img.pY[r * img.nPitchY + c] = uint8_t(seed + r * 7 + c);
  for (int r = 0; r < (img.nHeight + 1) / 2; ++r)
    for (int c = 0; c < img.nPitchU; ++c) {
      img.pU[r * img.nPitchU + c] = uint8_t(seed + 50 + r * 3 + c);
      img.pV[r * img.nPitchV + c] = uint8_t(seed + 90 + r * 5 + c);
    }
}

// A picture whose rows are wider than its width, as a decoder's buffers are.
struct PaddedFrame {
  PaddedFrame(int w, int h, int pitch, int chromaPitch)
      : y(size_t(pitch) * h), u(size_t(chromaPitch) * ((h + 1) / 2)), v(u.size()) {
    frame.nType = 2;
    frame.video.nKind = 1;
    YUVImage& img = frame.video.image;
    img = YUVImage{2, y.data(), u.data(), v.data(), nullptr, w, h, pitch, chromaPitch, chromaPitch};
  }
  MEDIA_FRAME frame{};
  std::vector<uint8_t> y, u, v;
};

TEST(MediaFrame, CopyBetweenStridesKeepsEveryVisiblePixel) {
  struct Case {
    int srcPitch, srcChromaPitch;
  } cases[] = {{7, 4}, {16, 8}};  // equal strides, then wider source rows
  for (const Case& c : cases) {
    PaddedFrame src(7, 5, c.srcPitch, c.srcChromaPitch);
    Fill(&src.frame, 3);
    src.frame.llTimeStamp = 100;
    src.frame.llPTS = 200;
    src.frame.nDuration = 40;
    MEDIA_FRAME* dst = CreateYV12Frame(7, 5, false, true);
    ASSERT_TRUE(dst);
    CopyVideoFrame(dst, &src.frame, false);
    EXPECT_EQ(dst->llTimeStamp, -1);  // times kept without the flag
    EXPECT_EQ(dst->nDuration, 0);
    const YUVImage& d = dst->video.image;
    const YUVImage& s = src.frame.video.image;
    for (int r = 0; r < 5; ++r)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(d.pY[r * 7 + x], s.pY[r * s.nPitchY + x]);
    // Chroma has (5 + 1) / 2 = 3 rows of 4 bytes.
    for (int r = 0; r < 3; ++r)
      for (int x = 0; x < 4; ++x) {
        ASSERT_EQ(d.pU[r * 4 + x], s.pU[r * s.nPitchU + x]);
        ASSERT_EQ(d.pV[r * 4 + x], s.pV[r * s.nPitchV + x]);
      }
    CopyVideoFrame(dst, &src.frame, true);
    EXPECT_EQ(dst->llTimeStamp, 100);
    EXPECT_EQ(dst->llPTS, 200);
    EXPECT_EQ(dst->nDuration, 40);
    // A null on either side leaves everything untouched.
    CopyVideoFrame(dst, nullptr, true);
    CopyVideoFrame(nullptr, &src.frame, true);
    ReleaseYV12Frame(dst);
  }
}

// With source height 2 only two luma rows and one chroma row are copied. Row 1 (pY[8]) matches the
// source, and row 2 still holds the clear value 16.
TEST(MediaFrame, CopyFromAShorterSourceReadsOnlyItsRows) {
  PaddedFrame src(8, 2, 8, 4);
  Fill(&src.frame, 1);
  MEDIA_FRAME* dst = CreateYV12Frame(8, 6, false, true);
  ASSERT_TRUE(dst);
  CopyVideoFrame(dst, &src.frame, false);
  EXPECT_EQ(dst->video.image.pY[8], src.y[8]);
  EXPECT_EQ(dst->video.image.pY[2 * 8], 16);  // rows the source lacks stay as they were
  ReleaseYV12Frame(dst);
}

// Two wraps of a block with llPTS 1000, starting from 0, sum to 2000. llPTS takes the DTS of 900,
// and a null block changes nothing.
TEST(MediaFrame, BlocksWrapAsPacketsWithARunningTimeSum) {
  uint8_t bytes[32] = {1, 2, 3};
  MEDIA_BLOCK block{};
  block.nType = 3;
  block.llPTS = 1000;
  block.llDTS = 900;
  block.pBuffer = bytes;
  block.nDataEnd = 32;
  block.nDataOffset = 4;
  MEDIA_FRAME frame{};
  MediaBlockToMediaFrame(frame, &block);
  MediaBlockToMediaFrame(frame, &block);
  EXPECT_EQ(frame.nType, 3);
  EXPECT_EQ(frame.packet.nKind, 2);
  EXPECT_EQ(frame.packet.bKeyFrame, 0);
  EXPECT_EQ(frame.packet.pData, bytes);  // the offset is not applied
  EXPECT_EQ(frame.packet.nLength, 32);
  EXPECT_EQ(frame.packet.nLength2, 32);
  EXPECT_EQ(frame.llTimeStamp, 2000);
  EXPECT_EQ(frame.llPTS, 900);
  MediaBlockToMediaFrame(frame, nullptr);
  EXPECT_EQ(frame.llTimeStamp, 2000);
}

}  // namespace
