// The in-place picture operations, alone and through the processor's chain.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "AVEffect.h"
#include "FakeDecoders.h"

namespace {

// Frames from CreateYV12Frame go back through ReleaseYV12Frame when the owning pointer leaves
// scope, so a failed ASSERT that returns early still frees them.
struct FrameDeleter {
  void operator()(MEDIA_FRAME* f) const { ReleaseYV12Frame(f); }
};
using Frame = std::unique_ptr<MEDIA_FRAME, FrameDeleter>;

// Fills each plane with one value, treating each plane as packed rows whose pitch equals its
// width. The chroma planes are (w + 1) / 2 by (h + 1) / 2, so a 7x5 picture has 4x3 = 12 bytes in
// each.
Frame Uniform(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
  Frame f(CreateYV12Frame(w, h, false, false));
  YUVImage& img = f->video.image;
  memset(img.pY, y, size_t(w) * h);
  memset(img.pU, u, size_t((w + 1) / 2) * ((h + 1) / 2));
  memset(img.pV, v, size_t((w + 1) / 2) * ((h + 1) / 2));
  return f;
}

// Writes the whole count through pY, so it relies on U and V lying right after Y in the frame's
// block. Values run from 16 to 235 (16 plus 0..219), and the seed makes the picture the same on
// every run.
Frame Noise(int w, int h, unsigned seed) {
  Frame f(CreateYV12Frame(w, h, false, false));
  std::mt19937 rng(seed);
  YUVImage& img = f->video.image;
  const size_t n = size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2);
  for (size_t i = 0; i < n; ++i) img.pY[i] = uint8_t(16 + rng() % 220);
  return f;
}

using avtest::Planes;

// Unlike Uniform and Noise, these accessors step rows by the plane's pitch.
uint8_t& Y(MEDIA_FRAME* f, int x, int y) { return f->video.image.pY[size_t(y) * f->video.image.nPitchY + x]; }
uint8_t& U(MEDIA_FRAME* f, int x, int y) { return f->video.image.pU[size_t(y) * f->video.image.nPitchU + x]; }
uint8_t& V(MEDIA_FRAME* f, int x, int y) { return f->video.image.pV[size_t(y) * f->video.image.nPitchV + x]; }

// One parameterised case: the input value of each plane, the operation to run, and the value that
// every checked sample must hold afterwards.
struct UniformCase {
  const char* name;
  uint8_t y, u, v;
  std::function<void(MEDIA_FRAME*)> op;
  int ey, eu, ev;
  int rows = 6;  // luma rows checked
};

// Built once and kept in a static, so the Range in the instantiation and each test body index the
// same vector. Contrast +100 moves 200 to 235, 100 to 72 and chroma 130 to 132. Saturation +10
// scales 138 - 128 = 10 to 13 (giving 141), and -50 halves it to 5 (giving 133). The negative maps
// U 100 to 256 - 100 = 156 and leaves V 0 at 0.
const std::vector<UniformCase>& UniformCases() {
  static const std::vector<UniformCase> cases = {
      {"contrast +100 raises 200 to 235", 200, 130, 126, [](MEDIA_FRAME* f) { AdjustImage(f, 0, 100, 0); }, 235, 132,
       124},
      {"contrast +100 lowers 100 to 72", 100, 128, 128, [](MEDIA_FRAME* f) { AdjustImage(f, 0, 100, 0); }, 72, 128, 128},
      {"saturation +10 acts as +30", 90, 138, 118, [](MEDIA_FRAME* f) { AdjustImage(f, 0, 0, 10); }, 90, 141, 115},
      {"negative saturation is used as given", 90, 138, 118, [](MEDIA_FRAME* f) { AdjustImage(f, 0, 0, -50); }, 90,
       133, 123},
      {"brightness +255 turns luma to 235", 40, 100, 150, [](MEDIA_FRAME* f) { AdjustImage(f, 255, 0, 0); }, 235, 100,
       150},
      {"brightness -255 turns luma to 16", 200, 100, 150, [](MEDIA_FRAME* f) { AdjustImage(f, -255, 0, 0); }, 16, 100,
       150},
      {"all adjustments 0 change nothing", 77, 99, 201, [](MEDIA_FRAME* f) { AdjustImage(f, 0, 0, 0); }, 77, 99, 201},
      {"negative keeps luma, U 100 becomes 156", 90, 100, 0, FilterNegative, 90, 156, 0},
      {"negative keeps 128", 90, 128, 128, FilterNegative, 90, 128, 128},
      {"grey", 90, 100, 200, FilterGray, 90, 128, 128},
      {"old photo", 90, 100, 200, FilterOldPhoto, 90, 116, 137},
      {"black and white above 128", 129, 100, 200, FilterBlackWhite, 235, 128, 128},
      {"black and white at 128", 128, 100, 200, FilterBlackWhite, 16, 128, 128},
      {"white and black above 128", 129, 100, 200, FilterWhiteBlack, 16, 128, 128},
      {"both bits: 200 ends at 16", 200, 100, 200,
       [](MEDIA_FRAME* f) {
         // 200 is above 128, so black-and-white gives 235 and white-and-black then turns 235 into
         // 16. With 100, the pair gives 16 and then 235.
         FilterBlackWhite(f);
         FilterWhiteBlack(f);
       },
       16, 128, 128},
      {"both bits: 100 ends at 235", 100, 100, 200,
       [](MEDIA_FRAME* f) {
         FilterBlackWhite(f);
         FilterWhiteBlack(f);
       },
       235, 128, 128},
      {"emboss on a flat picture is 128", 60, 100, 200, FilterEmboss, 128, 128, 128, 4},
  };
  return cases;
}

// The parameter is an index into UniformCases().
class UniformPicture : public ::testing::TestWithParam<size_t> {};

TEST_P(UniformPicture, EveryPixel) {
  const UniformCase& c = UniformCases()[GetParam()];
  SCOPED_TRACE(c.name);
  // Even sizes: saturation leaves the last row and column of odd ones alone.
  Frame f = Uniform(8, 6, c.y, c.u, c.v);
  c.op(f.get());
  // Only c.rows luma rows are checked, and the emboss case limits this to 4 of the 6 rows. All 4x3
  // chroma samples are always checked.
  for (int y = 0; y < c.rows; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Y(f.get(), x, y), c.ey) << x << "," << y;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      ASSERT_EQ(U(f.get(), x, y), c.eu);
      ASSERT_EQ(V(f.get(), x, y), c.ev);
    }
}

// One instance per case, from 0 up to but not including the case count.
INSTANTIATE_TEST_SUITE_P(PictureOps, UniformPicture, ::testing::Range<size_t>(0, UniformCases().size()));

// 7x5 gives 4x3 chroma samples. Saturation adjusts only the first 3 columns and 2 rows, so column
// 3 and row 2 keep 138 and 118 while the rest become 141.
TEST(PictureOps, SaturationLeavesLastRowAndColumnOfOddSizes) {
  Frame f = Uniform(7, 5, 90, 138, 118);
  AdjustImage(f.get(), 0, 0, 10);
  EXPECT_EQ(U(f.get(), 0, 0), 141);
  EXPECT_EQ(U(f.get(), 2, 1), 141);
  EXPECT_EQ(U(f.get(), 3, 0), 138);  // last column (width 7 -> 4 samples, 3 adjusted)
  EXPECT_EQ(U(f.get(), 0, 2), 138);  // last row
  EXPECT_EQ(V(f.get(), 3, 2), 118);
}

// AdjustContrast gets the plane pointers, pitches 6, 3 and 3, and size 6x4, so chroma is 3x2. Each
// of those samples must move from 130 to exactly 132.
TEST(PictureOps, ContrastTouchesChromaOncePerSample) {
  Frame f = Uniform(6, 4, 128, 130, 130);
  AdjustContrast(f->video.image.pY, f->video.image.pU, f->video.image.pV, 6, 3, 3, 6, 4, 100);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(U(f.get(), x, y), 132);
}

// Each luma sample becomes itself minus its lower-right neighbour plus 128, read through the
// packed plane. (0,0) gives 100 - 60 + 128 = 168. (3,0) reads index 3 + 4 + 1 = 8, the start of
// row 2, so it gives 100 - 150 + 128 = 78. (1,0) has an unchanged neighbour and gives 128. The
// last sample has no neighbour and keeps 100, and chroma turns to 128.
TEST(PictureOps, EmbossSubtractsLowerRightNeighbour) {
  Frame f = Uniform(4, 3, 100, 90, 90);
  Y(f.get(), 1, 1) = 60;   // lower right of (0, 0)
  Y(f.get(), 0, 2) = 150;  // lower right of (3, 0): read across the row end
  FilterEmboss(f.get());
  EXPECT_EQ(Y(f.get(), 0, 0), 168);
  EXPECT_EQ(Y(f.get(), 3, 0), 78);
  EXPECT_EQ(Y(f.get(), 1, 0), 128);
  EXPECT_EQ(Y(f.get(), 3, 2), 100 - 128 + 128);  // past the plane: 128
  EXPECT_EQ(U(f.get(), 0, 0), 128);
}

// With a single row there is no lower-right neighbour, so every luma sample keeps its value. The
// first 9 bytes of Planes are read as the luma row.
TEST(PictureOps, EmbossOnePixelHighKeepsLuma) {
  Frame f = Noise(9, 1, 3);
  const std::vector<uint8_t> before = Planes(f.get());
  FilterEmboss(f.get());
  for (int x = 0; x < 9; ++x) EXPECT_EQ(Y(f.get(), x, 0), before[size_t(x)]);
}

// Odd sizes, a single column and a single row exercise the middle sample and the half-width chroma
// edge. The top-left corner must land in the last column (chroma column (w + 1) / 2 - 1) or the
// last row, and flipping twice must restore every plane byte for byte.
TEST(PictureOps, FlipsMirrorAndTwoRestoreOddSizes) {
  for (auto [w, h] : {std::pair{7, 5}, std::pair{8, 6}, std::pair{1, 3}, std::pair{5, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Frame f = Noise(w, h, unsigned(w * 31 + h));
    const std::vector<uint8_t> before = Planes(f.get());
    const uint8_t corner = Y(f.get(), 0, 0);
    const uint8_t cornerU = U(f.get(), 0, 0);
    FlipImageHorz(f.get());
    EXPECT_EQ(Y(f.get(), w - 1, 0), corner);
    EXPECT_EQ(U(f.get(), (w + 1) / 2 - 1, 0), cornerU);
    FlipImageHorz(f.get());
    EXPECT_EQ(Planes(f.get()), before);
    FlipImageVert(f.get());
    EXPECT_EQ(Y(f.get(), 0, h - 1), corner);
    EXPECT_EQ(U(f.get(), 0, (h + 1) / 2 - 1), cornerU);
    FlipImageVert(f.get());
    EXPECT_EQ(Planes(f.get()), before);
  }
}

// Row r of a plane after deinterlacing, from the rows before.
int DeinterlacedRow(int style, int r, int rows) {
  switch (style) {
    case 1:
      // Style 1 copies each odd row from the row above, so row 3 shows row 2.
      return r % 2 ? r - 1 : r;
    case 2:
      // Style 2 copies each even row from the row below unless it is the last row, so with 5 rows,
      // row 4 keeps itself.
      return r % 2 == 0 && r + 1 < rows ? r + 1 : r;
    default:
      return r;
  }
}

// Rows that become the average of their neighbours.
bool Averaged(int style, int r, int rows) {
  // Style 3 averages odd rows that have a row below them: with 10 rows, that is rows 1, 3, 5 and 7
  // but not 9.
  if (style == 3) return r % 2 == 1 && r + 1 < rows;
  // Style 4 averages even rows from 2 onward that have a row below them: with 10 rows, that is
  // rows 2, 4, 6 and 8.
  if (style == 4) return r % 2 == 0 && r >= 2 && r + 1 < rows;
  return false;
}

// Compares the Y and U planes of the result with the rules above applied to the copy taken
// beforehand, indexing rows by width as packed planes. The average truncates, so 41 and 200 give
// 120.
void ExpectDeinterlaced(const MEDIA_FRAME* before, const MEDIA_FRAME* after, int style) {
  const YUVImage& a = before->video.image;
  const YUVImage& b = after->video.image;
  auto plane = [&](const uint8_t* p, const uint8_t* q, int w, int h) {
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < w; ++x) {
        const int want = Averaged(style, r, h) ? (p[(r - 1) * w + x] + p[(r + 1) * w + x]) / 2
                                               : p[DeinterlacedRow(style, r, h) * w + x];
        ASSERT_EQ(q[r * w + x], want) << "style " << style << " row " << r;
      }
  };
  plane(a.pY, b.pY, a.nWidth, a.nHeight);
  plane(a.pU, b.pU, (a.nWidth + 1) / 2, (a.nHeight + 1) / 2);
}

// Runs each style from 0 to 5 through the processor. The copy is taken before the processor pulls,
// and the painter writes 16*10 + 2*8*5 = 240 bytes through pY.
TEST(PictureOps, DeinterlaceStylesThroughTheProcessor) {
  for (int style = 0; style <= 5; ++style) {
    avtest::FakeVideo source(16, 10, 25, 3, {}, [](MEDIA_FRAME* f, int i) {
      std::mt19937 rng(unsigned(i + 7));
      YUVImage& img = f->video.image;
      for (size_t k = 0; k < size_t(16 * 10 + 2 * 8 * 5); ++k) img.pY[k] = uint8_t(16 + rng() % 200);
    });
    Frame original(CreateYV12Frame(16, 10, false, false));
    CopyVideoFrame(original.get(), source.GetFrame(), true);
    VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
    PCSetVideoDeintelace(p, DEINTERLACE_STYLE(style));
    const MEDIA_FRAME* out = p->GetFrame();
    ASSERT_NE(out, nullptr);
    // Styles 0 and 5 leave the picture alone, and the processor hands back the source's own frame
    // pointer.
    if (style == 0 || style == 5) {
      EXPECT_EQ(out, source.GetFrame()) << "no effect: the source's own frame";
    } else {
      ExpectDeinterlaced(original.get(), out, style);
    }
    PCVideoRelease(p);
  }
}

// Luma rows alternate between 40 and 200, so any row left interlaced shows up after resizing. The
// reference deinterlaces a full-size copy first and then resizes 32x24 to 16x12 bilinearly, and
// the processor's output must match it byte for byte.
TEST(PictureOps, DeinterlaceBeforeResizeInTheProcessor) {
  avtest::Painter paint = [](MEDIA_FRAME* f, int) {
    YUVImage& img = f->video.image;
    for (int r = 0; r < img.nHeight; ++r) memset(img.pY + r * img.nPitchY, r % 2 ? 200 : 40, size_t(img.nWidth));
    memset(img.pV, 128, size_t(img.nPitchU) * ((img.nHeight + 1) / 2) * 2);
  };
  for (int style = 1; style <= 4; ++style) {
    avtest::FakeVideo source(32, 24, 25, 2, {}, paint);
    RESIZE_PARAM rp{16, 12, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_STRETCH};
    VideoDecoder* p = PCVideoInit(&source, &rp, -1, false);
    PCSetVideoDeintelace(p, DEINTERLACE_STYLE(style));
    const MEDIA_FRAME* out = p->GetFrame();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->video.image.nWidth, 16);
    // The reference: deinterlace a copy, then resample it the same way.
    Frame copy(CreateYV12Frame(32, 24, false, false));
    CopyVideoFrame(copy.get(), source.GetFrame(), true);
    DeinterlaceImage(copy.get(), DEINTERLACE_STYLE(style));
    Frame want(CreateYV12Frame(16, 12, false, true));
    IMG_PARAM s{nullptr, 32, 24, 32, 8, 0, 0, 32, 24}, d{nullptr, 16, 12, 16, 8, 0, 0, 16, 12};
    ImageResizeYUV(s, copy.get(), d, want.get(), IMAGE_INTERPOLATION_BILINEAR);
    EXPECT_EQ(Planes(out), Planes(want.get())) << "style " << style;
    // Line doubling leaves no alternating rows behind.
    if (style <= 2) {
      // With a pitch of 16, byte 16 starts row 1, so this compares the first samples of rows 0 and
      // 1.
      EXPECT_EQ(out->video.image.pY[0], out->video.image.pY[16]);
    }
    PCVideoRelease(p);
  }
}

// Luma rows 0-3 hold 200 and rows 4-7 hold 100. Through both filters, 200 goes to 235 and then 16,
// 100 goes to 16 and then 235, and chroma ends at 128.
TEST(PictureOps, ChainAppliesBlackAndWhiteThenWhiteAndBlack) {
  avtest::FakeVideo source(8, 8, 25, 2, {}, [](MEDIA_FRAME* f, int) {
    YUVImage& img = f->video.image;
    memset(img.pY, 200, 32);
    memset(img.pY + 32, 100, 32);
    memset(img.pV, 90, 32);
  });
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
  PCSetExFilterFlag(p, FILTER_BLACK_WHITE | FILTER_WHITE_BLACK);
  const MEDIA_FRAME* out = p->GetFrame();
  // The processor writes into its own frame rather than the source's, which the later check on the
  // source's luma confirms.
  ASSERT_NE(out, source.GetFrame());
  EXPECT_EQ(out->video.image.pY[0], 16);
  EXPECT_EQ(out->video.image.pY[63], 235);
  EXPECT_EQ(out->video.image.pU[0], 128);
  // The source's picture is not touched.
  EXPECT_EQ(source.GetFrame()->video.image.pY[0], 200);
  PCVideoRelease(p);
}

// Luma holds 20 to 34 in a packed 5x3 plane. Flipping both ways reverses it end to end, so index i
// must hold 20 + 14 - i.
TEST(PictureOps, FlipFlagsThroughTheProcessor) {
  avtest::FakeVideo source(5, 3, 25, 2, {}, [](MEDIA_FRAME* f, int) {
    YUVImage& img = f->video.image;
    for (int i = 0; i < 15; ++i) img.pY[i] = uint8_t(20 + i);
    memset(img.pV, 128, 12);
  });
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
  PCSetFlipFlag(p, FLIP_HORIZONTAL | FLIP_VERTICAL);
  const MEDIA_FRAME* out = p->GetFrame();
  for (int i = 0; i < 15; ++i) EXPECT_EQ(out->video.image.pY[i], 20 + 14 - i);
  PCVideoRelease(p);
}

}  // namespace
