// The picture helpers of the decoder objects: deinterlacing, the bitmap
// holder, the plane copy into a bitmap and the sub-picture blend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DibImage.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "FileDecoder/SubPicture.h"
#include "TestFiles.h"

namespace {

// A picture whose Y row i holds 10 * i + 10 and chroma row j 100 + j.
MEDIA_FRAME* Rows(int width, int height) {
  MEDIA_FRAME* f = CreateYV12Frame(width, height, false, false);
  YUVImage& img = f->video.image;
  for (int i = 0; i < height; ++i) memset(img.pY + i * img.nPitchY, 10 * i + 10, size_t(width));
  for (int j = 0; j < (height + 1) / 2; ++j) {
    memset(img.pU + j * img.nPitchU, 100 + j, size_t(img.nPitchU));
    memset(img.pV + j * img.nPitchV, 150 + j, size_t(img.nPitchV));
  }
  return f;
}

std::vector<int> YRows(const MEDIA_FRAME* f) {
  std::vector<int> out;
  const YUVImage& img = f->video.image;
  for (int i = 0; i < img.nHeight; ++i) out.push_back(img.pY[i * img.nPitchY + img.nWidth - 1]);
  return out;
}

}  // namespace

TEST(Deinterlace, EachStyleRewritesItsLines) {
  struct Case {
    int style;
    int height;
    std::vector<int> y;
  } cases[] = {
      {DEINTERLACE_NONE, 5, {10, 20, 30, 40, 50}},
      {DEINTERLACE_DOUBLE_EVEN, 5, {10, 10, 30, 30, 50}},  // the last (even) line stays
      {DEINTERLACE_DOUBLE_ODD, 5, {20, 20, 40, 40, 50}},
      {DEINTERLACE_BLEND_ODD, 5, {10, 20, 30, 40, 50}},    // averages of straight lines
      {DEINTERLACE_BLEND_EVEN, 6, {10, 20, 30, 40, 50, 60}},
      {DEINTERLACE_BLEND_ODD, 2, {10, 20}},                // two lines: nothing to blend
      {DEINTERLACE_NONE_2, 5, {10, 20, 30, 40, 50}},
      {9, 5, {10, 20, 30, 40, 50}},
  };
  for (const Case& c : cases) {
    MEDIA_FRAME* f = Rows(5, c.height);
    DeinterlaceImage(f, DEINTERLACE_STYLE(c.style));
    EXPECT_EQ(YRows(f), c.y) << "style " << c.style;
    ReleaseYV12Frame(f);
  }
  // Blending works on uneven lines, per byte.
  MEDIA_FRAME* f = Rows(4, 3);
  f->video.image.pY[4 * 1 + 2] = 0;
  f->video.image.pY[4 * 0 + 2] = 9;
  f->video.image.pY[4 * 2 + 2] = 200;
  DeinterlaceImage(f, DEINTERLACE_BLEND_ODD);
  EXPECT_EQ(f->video.image.pY[4 + 2], (9 + 200) >> 1);
  // Chroma has (3 + 1) / 2 = 2 rows; style 1 copies row 0 over row 1.
  DeinterlaceImage(f, DEINTERLACE_DOUBLE_EVEN);
  EXPECT_EQ(f->video.image.pU[2], 100);
  EXPECT_EQ(f->video.image.pV[2], 150);
  ReleaseYV12Frame(f);
  DeinterlaceImage(nullptr, DEINTERLACE_BLEND_ODD);
}

TEST(DibImageTest, CreateSizesRowsAndKeepsAnEqualBitmap) {
  DibImage dib;
  ASSERT_EQ(dib.Create(640, 480, 24), 1);
  EXPECT_EQ(dib.nRowSize, 1920);
  EXPECT_EQ(dib.pHeader->biSizeImage, 921600u);
  EXPECT_EQ(dib.pHeader->biSize, 40u);
  EXPECT_EQ(dib.pHeader->biPlanes, 1);
  uint8_t* bits = dib.pBits;
  EXPECT_EQ(dib.Create(640, 480, 24), 1);
  EXPECT_EQ(dib.pBits, bits);
  ASSERT_EQ(dib.Create(5, 3, 8), 1);
  EXPECT_EQ(dib.nRowSize, 8);
  EXPECT_EQ(dib.pHeader->biSizeImage, 24u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(dib.pBits[i], 0);
  EXPECT_EQ(dib.Create(0, 3, 24), 0);
  EXPECT_EQ(dib.nRowSize, 0);
  dib.Clear();
  EXPECT_EQ(dib.pBits, nullptr);
}

TEST(DibImageTest, CopyImagePacksTheVisiblePlanesBehindTheHeader) {
  MEDIA_FRAME* f = Rows(5, 3);
  std::vector<uint8_t> area(40 + 15 + 6 + 6, 0xEE);
  CopyImage(f, reinterpret_cast<BITMAPINFOHEADER*>(area.data()));
  const uint8_t expected[] = {10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 30, 30, 30, 30, 30,
                              100, 100, 100, 101, 101, 101, 150, 150, 150, 151, 151, 151};
  EXPECT_EQ(0, memcmp(area.data() + 40, expected, sizeof(expected)));
  EXPECT_EQ(area[0], 0xEE);  // the header is left alone
  CopyImage(nullptr, reinterpret_cast<BITMAPINFOHEADER*>(area.data()));
  ReleaseYV12Frame(f);
}

TEST(SubPictureBlend, AlphaBlendsLumaEverywhereAndChromaOnEvenSamples) {
  const int w = 8, h = 6;
  std::vector<uint8_t> y(w * h + 128, 235), u(w * h + 128, 16), v(w * h + 128, 240), a(w * h + 128, 0);
  // A 3 x 3 box at (1, 1): alpha 240 except one transparent pixel.
  for (int r = 1; r < 4; ++r)
    for (int c = 1; c < 4; ++c) a[r * w + c] = 240;
  a[2 * w + 2] = 0;
  SubPicFrame sp{};
  sp.pY = y.data();
  sp.pU = u.data();
  sp.pV = v.data();
  sp.pA = a.data();
  sp.nStride = w;
  sp.nHeight = h;
  sp.nBoxLeft = 1;
  sp.nBoxTop = 1;
  sp.nBoxWidth = 3;
  sp.nBoxHeight = 3;
  MEDIA_FRAME* f = CreateYV12Frame(w, h, false, true);  // black: Y 16, chroma 128
  WriteSubPic(f, &sp);
  const YUVImage& img = f->video.image;
  const float x = 240.0f / 255.0f;
  const uint8_t blended = uint8_t(235.0f * x + 16.0f * (1.0f - x));
  EXPECT_EQ(img.pY[1 * w + 1], blended);
  EXPECT_EQ(img.pY[2 * w + 2], 16);  // alpha 0 leaves the picture
  EXPECT_EQ(img.pY[0], 16);
  EXPECT_EQ(img.pY[4 * w + 1], 16);  // outside the box
  // Chroma only at even picture rows and columns: in this box that is
  // (2, 2), which is transparent, so no chroma changes.
  const int cw = (w + 1) / 2;
  EXPECT_EQ(img.pU[1 * cw + 1], 128);  // sample (2, 2) is transparent
  EXPECT_EQ(img.pU[0 * cw + 0], 128);  // (1, 1) is odd
  sp.nBoxLeft = 2;
  sp.nBoxTop = 2;
  sp.nBoxWidth = 2;
  sp.nBoxHeight = 2;
  a[2 * w + 2] = 240;
  WriteSubPic(f, &sp);
  EXPECT_EQ(img.pU[1 * cw + 1], uint8_t(16.0f * x + 128.0f * (1.0f - x)));
  EXPECT_EQ(img.pV[1 * cw + 1], uint8_t(240.0f * x + 128.0f * (1.0f - x)));
  // A box reaching past the planes is clipped, not read beyond them.
  sp.nBoxWidth = 100;
  sp.nBoxHeight = 100;
  WriteSubPic(f, &sp);
  ReleaseYV12Frame(f);
}

TEST(SubPictureBinding, AMissingLibraryLeavesEveryEntryUnsetAndThePresentOneBindsAllFive) {
  const std::string app = mvtest::AppDir();
  setenv("MORVANTA_APP_DIR", mvtest::MakeTempDir("noapp").c_str(), 1);
  LoadDVDSubPlugin();  // this folder has no subpicdec.dylib
  EXPECT_EQ(g_hDVDLib, nullptr);
  EXPECT_EQ(DVDSubPicCreate, nullptr);
  EXPECT_EQ(DVDSubPicGetNextFrame, nullptr);
  setenv("MORVANTA_APP_DIR", app.c_str(), 1);
  LoadDVDSubPlugin();
  EXPECT_NE(g_hDVDLib, nullptr);
  EXPECT_NE(DVDSubPicCreate, nullptr);
  EXPECT_NE(DVDSubPicPutData, nullptr);
  EXPECT_NE(DVDSubPicGetNextFrame, nullptr);
  EXPECT_NE(DVDSubPicReset, nullptr);
  EXPECT_NE(DVDSubPicClose, nullptr);
  FreeDVDSubPlugin();
  EXPECT_EQ(g_hDVDLib, nullptr);
  EXPECT_EQ(DVDSubPicClose, nullptr);
}
