// Resamplers: corners, the floored step, constant and same-size pictures,
// luma borders, alpha and masks, the cubic smoothing thresholds, refusals.
// Every picture is an exact-size buffer so the sanitizer build sees any
// stray access.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ImageResize.h"
#include "RgbTestSupport.h"

using rgbtest::Guarded;

namespace {

// A picture of w x h pixels of bpp bytes, rows packed, with a rectangle.
struct Pic {
  // Exactly pitch times height bytes, with no slack, so any access past the picture leaves the
  // vector and the sanitizer reports it.
  std::vector<uint8_t> bytes;
  IMG_PARAM p;
  bool bottomUp;
  // A pitch of 0 means packed rows of w*bpp bytes. The rectangle starts as the whole picture.
  Pic(int w, int h, int bpp, bool up, int pitch = 0)
      : bytes(size_t(pitch ? pitch : w * bpp) * h), bottomUp(up) {
    p = {bytes.data(), w, h, pitch ? pitch : w * bpp, bpp * 8, 0, 0, w, h};
  }
  // Points the copy at its own buffer; without this, the copy's pBits would still address the
  // source object's vector. Assignment is deleted because it would need the same fix.
  Pic(const Pic& o) : bytes(o.bytes), p(o.p), bottomUp(o.bottomUp) { p.pBits = bytes.data(); }
  Pic& operator=(const Pic&) = delete;
  Pic& Rect(int x, int y, int cx, int cy) {
    p.x = x;
    p.y = y;
    p.cx = cx;
    p.cy = cy;
    return *this;
  }
  // Picture row r, column c (counted from the top).
  uint8_t* At(int r, int c) {
    // Bottom-up pictures store the top row last. With height 4, picture row 0 is memory row 3, so
    // tests can index from the top whatever the layout.
    const int row = bottomUp ? p.nHeight - 1 - r : r;
    return bytes.data() + size_t(row) * p.nPitch + size_t(c) * (p.nBitCount / 8);
  }
  void Fill(uint8_t v) { std::fill(bytes.begin(), bytes.end(), v); }
  // A fixed linear congruential sequence, so the same seed always gives the same picture. Each
  // byte takes the upper bits of the state.
  void Noise(unsigned seed) {
    for (auto& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = uint8_t(seed >> 16);
    }
  }
};

using Resizer = std::function<int(const IMG_PARAM&, IMG_PARAM&)>;
// bpp is in bytes per pixel. bottomUp is the row order the tests use with that function.
struct Method {
  std::string name;
  int bpp;
  bool bottomUp;
  Resizer run;
};
// Binds the interpolation mode, given as a plain integer and cast, so every resampler fits the
// same two-argument Resizer shape.
Resizer With(int (*f)(const IMG_PARAM&, IMG_PARAM&, IMAGE_INTERPOLATION), int m) {
  return [f, m](const IMG_PARAM& s, IMG_PARAM& d) { return f(s, d, IMAGE_INTERPOLATION(m)); };
}
std::vector<Method> CopyingMethods() {
  return {
      {"ImageResize bilinear", 4, true, With(ImageResize, 2)},
      {"ImageResize default", 4, true, With(ImageResize, 0)},
      {"ImageResize nearest", 4, true, With(ImageResize, 1)},
      {"ImageResize cubic", 4, true, With(ImageResize, 3)},
      {"ImageResize8 bilinear", 1, true, With(ImageResize8, 2)},
      {"ImageResize8 nearest", 1, false, With(ImageResize8, 1)},
      {"ImageResizeY bilinear", 1, false, With(ImageResizeY, 2)},
      {"ImageResizeY nearest", 1, false, With(ImageResizeY, 1)},
      {"ImageResizeUV bilinear", 1, false, With(ImageResizeUV, 2)},
      {"ImageResizeUV nearest", 1, false, With(ImageResizeUV, 1)},
  };
}
// Chroma methods are recognised only by "UV" in their name, and they need ChromaPic buffers
// instead of plain ones.
bool IsChroma(const Method& m) { return m.name.find("UV") != std::string::npos; }

// A chroma plane of a luma-sized description.
Pic ChromaPic(int w, int h) {
  // The plane is half the luma size, rounded up: 5x3 gives a 3x2 buffer of 6 bytes. The
  // description still carries the luma width, height and rectangle, and the pitch stays the chroma
  // width.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  Pic pic(cw, ch, 1, false);
  pic.p.nWidth = w;
  pic.p.nHeight = h;
  return pic.Rect(0, 0, w, h);
}

}  // namespace

TEST(ImageResize, NearestTwoByTwoToThreeByThreePutsSourceOnCorners) {
  Pic src(2, 2, 4, true), dst(3, 3, 4, true);
  const uint8_t colours[4] = {10, 20, 30, 40};  // TL, TR, BL, BR
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) std::fill(src.At(r, c), src.At(r, c) + 4, colours[r * 2 + c]);
  ASSERT_EQ(1, ImageResize(src.p, dst.p, IMAGE_INTERPOLATION_NEAREST));
  EXPECT_EQ(10, *dst.At(0, 0));
  EXPECT_EQ(20, *dst.At(0, 2));
  EXPECT_EQ(30, *dst.At(2, 0));
  EXPECT_EQ(40, *dst.At(2, 2));
  // The centre takes the top-left colour, as the truncated source position rounds down to (0,0).
  EXPECT_EQ(10, *dst.At(1, 1));
}

// Sizes cover shrinking, enlarging and mixed directions, down to a 2x2 destination.
TEST(ImageResize, CornersLandOnCornersFor32And8BitPictures) {
  const int sizes[][4] = {{7, 5, 4, 3}, {3, 3, 8, 6}, {2, 9, 11, 2}, {16, 16, 2, 2}};
  const std::vector<Method> methods = {
      {"ImageResize bilinear", 4, true, With(ImageResize, 2)},
      {"ImageResize nearest", 4, true, With(ImageResize, 1)},
      {"ImageResize8 bilinear", 1, true, With(ImageResize8, 2)},
  };
  for (const Method& m : methods)
    for (const auto& s : sizes) {
      SCOPED_TRACE(m.name + " " + std::to_string(s[0]) + "x" + std::to_string(s[1]));
      Pic src(s[0], s[1], m.bpp, m.bottomUp), dst(s[2], s[3], m.bpp, m.bottomUp);
      src.Noise(7);
      ASSERT_EQ(1, m.run(src.p, dst.p));
      const int sw = s[0], sh = s[1], dw = s[2], dh = s[3];
      // The bottom-right, top-right and bottom-left corners are checked on every channel. The
      // top-left is checked only for nearest, below.
      for (int k = 0; k < m.bpp; ++k) {
        EXPECT_EQ(src.At(sh - 1, sw - 1)[k], dst.At(dh - 1, dw - 1)[k]);
        EXPECT_EQ(src.At(0, sw - 1)[k], dst.At(0, dw - 1)[k]);
        EXPECT_EQ(src.At(sh - 1, 0)[k], dst.At(dh - 1, 0)[k]);
      }
      if (m.name.find("nearest") != std::string::npos) {
        EXPECT_EQ(0, memcmp(src.At(0, 0), dst.At(0, 0), size_t(m.bpp)));
      }
    }
}

// The step is floor(4 * 4096 / 3) = 5461, so destination column 3 sits at 16383 = 3 * 4096 + 4095
// and never reaches source column 4.
TEST(ImageResize, FiveToFourFallsOneColumnShortOfTheLast) {
  // Step 5461: the last column samples column 3 with weight 4095 on column 4.
  Pic src(5, 2, 1, false), dst(4, 2, 1, false);
  const uint8_t row[5] = {10, 20, 30, 40, 250};
  for (int r = 0; r < 2; ++r) std::copy(row, row + 5, src.At(r, 0));
  ASSERT_EQ(1, ImageResizeY(src.p, dst.p, IMAGE_INTERPOLATION_BILINEAR));
  EXPECT_EQ(249, *dst.At(0, 3));  // (4095 * 250 + 40) / 4096
  EXPECT_EQ(40, *dst.At(1, 3));   // the last row copies the sampled column
  // Nearest truncates position 3.9998 to column 3 as well.
  ASSERT_EQ(1, ImageResizeY(src.p, dst.p, IMAGE_INTERPOLATION_NEAREST));
  EXPECT_EQ(40, *dst.At(0, 3));
}

TEST(ImageResize, ConstantPictureStaysConstant) {
  const int sizes[][4] = {{13, 7, 5, 9}, {4, 4, 17, 3}, {1, 1, 6, 4}, {64, 36, 24, 20}};
  for (const Method& m : CopyingMethods())
    for (const auto& s : sizes) {
      SCOPED_TRACE(m.name + " " + std::to_string(s[0]) + "x" + std::to_string(s[1]));
      Pic src = IsChroma(m) ? ChromaPic(s[0], s[1]) : Pic(s[0], s[1], m.bpp, m.bottomUp);
      Pic dst = IsChroma(m) ? ChromaPic(s[2], s[3]) : Pic(s[2], s[3], m.bpp, m.bottomUp);
      src.Fill(93);
      ASSERT_EQ(1, m.run(src.p, dst.p));
      // Every byte, including chroma buffers, must be written with the same value, so no
      // destination byte is skipped.
      EXPECT_EQ(std::vector<uint8_t>(dst.bytes.size(), 93), dst.bytes);
    }
}

TEST(ImageResize, SameSizeIsACopyForEveryMethod) {
  for (const Method& m : CopyingMethods()) {
    SCOPED_TRACE(m.name);
    Pic src = IsChroma(m) ? ChromaPic(9, 7) : Pic(9, 7, m.bpp, m.bottomUp);
    Pic dst = IsChroma(m) ? ChromaPic(9, 7) : Pic(9, 7, m.bpp, m.bottomUp);
    src.Noise(3);
    ASSERT_EQ(1, m.run(src.p, dst.p));
    // With equal sizes the step is exactly 4096 with fraction 0, so each method must reproduce the
    // source bytes exactly.
    EXPECT_EQ(src.bytes, dst.bytes);
  }
}

TEST(ImageResize, WidePlanesFollowTheBilinearFormulaInEveryColumn) {
  // Wider than the resampler's column runs, with odd rectangle origins.
  auto lerp = [](int a, int b, int w) { return (w * b + (4096 - w) * a) / 4096; };
  const int sw = 1100, sh = 5, dw = 1301, dh = 4;
  // The buffers are exactly wide enough for the rectangles, set below, to touch their right edges.
  Pic src(sw + 3, sh + 1, 1, false), dst(dw + 5, dh, 1, false);
  src.Noise(11);
  src.Rect(3, 1, sw, sh);
  dst.Rect(5, 0, dw, dh);
  // Steps use the same floored formula as the resampler: stepX = 1099 * 4096 / 1300 = 3462 and
  // stepY = 4 * 4096 / 3 = 5461.
  const int stepX = (sw * 4096 - 4096) / (dw - 1), stepY = (sh * 4096 - 4096) / (dh - 1);
  ASSERT_EQ(1, ImageResizeY(src.p, dst.p, IMAGE_INTERPOLATION_BILINEAR));
  for (int i = 0; i < dh; ++i)
    for (int j = 0; j < dw; ++j) {
      const int x = 3 + j * stepX / 4096, fx = j * stepX % 4096;
      const int y = 1 + i * stepY / 4096, fy = i * stepY % 4096;
      // The right and lower neighbours are clamped to the rectangle's last column and row.
      const int x1 = std::min(x + 1, 3 + sw - 1), y1 = std::min(y + 1, 1 + sh - 1);
      // The last destination row takes the source's last rectangle row at column x with no
      // blending.
      int want = *src.At(1 + sh - 1, x);
      if (i < dh - 1) {
        want = lerp(lerp(*src.At(y, x), *src.At(y, x1), fx),
                    lerp(*src.At(y1, x), *src.At(y1, x1), fx), fy);
      }
      ASSERT_EQ(want, *dst.At(i, 5 + j)) << "row " << i << " column " << j;
    }

  // The chroma planes of the same geometry, luma-sized descriptions.
  Pic csrc = ChromaPic(sw + 3, sh + 1), cdst = ChromaPic(dw + 5, dh);
  csrc.Noise(13);
  csrc.Rect(3, 1, sw, sh);
  cdst.Rect(5, 0, dw, dh);
  ASSERT_EQ(1, ImageResizeUV(csrc.p, cdst.p, IMAGE_INTERPOLATION_BILINEAR));
  // Chroma indexes are luma positions halved: lastRow = 5 / 2 = 2, lastCol = 1102 / 2 = 551,
  // lastDst = 3 / 2 = 1.
  const int lastRow = (1 + sh - 1) / 2, lastCol = (3 + sw - 1) / 2, lastDst = (0 + dh - 1) / 2;
  // Only even luma positions are checked, one per chroma sample.
  for (int i = 0; i < dh; i += 2) {
    const int row = i / 2;
    for (int j = 0; j < dw; j += 2) {
      const int x = 3 + j * stepX / 4096, fx = j * stepX % 4096;
      const int y = 1 + i * stepY / 4096, fy = i * stepY % 4096;
      // For an even x, (x + 1) / 2 equals x / 2, so both horizontal neighbours are the same chroma
      // sample. Only an odd x blends two samples, still with the luma fraction fx.
      const int c0 = x / 2, c1 = std::min((x + 1) / 2, lastCol);
      const int r0 = y / 2, r1 = std::min((y + 1) / 2, lastRow);
      int want = *csrc.At(lastRow, c0);
      // The last chroma row of the destination copies the source's last chroma row.
      if (row != lastDst) {
        want = lerp(lerp(*csrc.At(r0, c0), *csrc.At(r0, c1), fx),
                    lerp(*csrc.At(r1, c0), *csrc.At(r1, c1), fx), fy);
      }
      ASSERT_EQ(want, *cdst.At(row, (5 + j) / 2)) << "chroma row " << row << " luma column " << j;
    }
  }
}

TEST(ImageResize, LumaRowsOutsideTheRectangleBecomeBlack) {
  for (int method : {1, 2}) {
    Pic src(10, 10, 1, false), dst(64, 6, 1, false);
    src.Fill(200);
    dst.Fill(0x77);
    // The destination rectangle covers rows 1-4 and columns 8-47 of a 64-column buffer.
    dst.Rect(8, 1, 40, 4);
    ASSERT_EQ(1, ImageResizeY(src.p, dst.p, IMAGE_INTERPOLATION(method)));
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 64; ++c) {
        const bool written = r >= 1 && r < 5;
        const bool inside = c >= 8 && c < 48;
        // Rows the rectangle covers are written across the whole width, and columns outside the
        // rectangle become 16. Rows outside the rectangle keep 0x77.
        const int want = !written ? 0x77 : inside ? 200 : 16;
        ASSERT_EQ(want, *dst.At(r, c)) << "method " << method << " row " << r << " col " << c;
      }
  }
}

TEST(ImageResize, ChromaPlanesWorkOnHalfTheLumaPositions) {
  // Luma 4x4 to 8x8: sampled luma columns 0, 0, 1, 2 for every second
  // destination column; the last chroma row is the source's last.
  Pic src = ChromaPic(4, 4), dst = ChromaPic(8, 8);
  const uint8_t s[4] = {1, 2, 3, 4};
  std::copy(s, s + 4, src.bytes.begin());
  ASSERT_EQ(1, ImageResizeUV(src.p, dst.p, IMAGE_INTERPOLATION_NEAREST));
  // Luma column 2 halves to chroma column 1, so only the last sample of each row takes the second
  // source value.
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 3, 3, 3, 4}), dst.bytes);
}

TEST(ImageResize, NearestEightBitUsesTheNearestWholePosition) {
  Pic src(3, 1, 1, false), dst(5, 2, 1, false);
  const uint8_t row[3] = {7, 8, 9};
  std::copy(row, row + 3, src.bytes.begin());
  ASSERT_EQ(1, ImageResize8(src.p, dst.p, IMAGE_INTERPOLATION_NEAREST));
  // The step 2048 places columns at 0, 0.5, 1, 1.5 and 2. Rounding halves up gives source columns
  // 0, 1, 1, 2, 2. The single source row fills both destination rows.
  EXPECT_EQ((std::vector<uint8_t>{7, 8, 8, 9, 9, 7, 8, 8, 9, 9}), dst.bytes);
}

TEST(ImageResize, NearestEightBitEnlargingFourTimesStaysInsideTheRectangle) {
  // Rounding to the nearest position would take the last inner columns one
  // past the rectangle; the bytes beyond it must never show.
  Pic src(8, 1, 1, false), dst(17, 2, 1, false);
  // The rectangle is the first four bytes. The 99s lie past it in the same row, inside the buffer,
  // so only the search below can catch a stray read.
  const uint8_t row[8] = {1, 2, 3, 4, 99, 99, 99, 99};
  std::copy(row, row + 8, src.bytes.begin());
  src.Rect(0, 0, 4, 1);
  ASSERT_EQ(1, ImageResize8(src.p, dst.p, IMAGE_INTERPOLATION_NEAREST));
  EXPECT_EQ(dst.bytes.end(), std::find(dst.bytes.begin(), dst.bytes.end(), 99));
  EXPECT_EQ(4, *dst.At(0, 15));
  EXPECT_EQ(4, *dst.At(0, 16));
}

TEST(ImageResize, FourSampleMeanStaysInsideTheSource) {
  Pic src(3, 3, 1, false), dst(3, 3, 1, false);
  const uint8_t v[9] = {0, 40, 80, 120, 160, 200, 4, 8, 12};
  std::copy(v, v + 9, src.bytes.begin());
  ASSERT_EQ(1, DIB_ResizeBiLinerY_Simulate(src.p, dst.p));
  // Row 0: (0+40+120+160)/4, (40+80+160+200)/4, the last column with itself;
  // the last row is the source's.
  EXPECT_EQ((std::vector<uint8_t>{80, 120, 140, 73, 95, 106, 4, 8, 12}), dst.bytes);
}

TEST(ImageResize, AlphaBlendFollowsTheSourceAlpha) {
  for (int alpha : {0, 255}) {
    Pic src(4, 4, 4, true), dst(6, 5, 4, true);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        uint8_t* px = src.At(r, c);
        px[0] = 10, px[1] = 20, px[2] = 30, px[3] = uint8_t(alpha);
      }
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) {
        uint8_t* px = dst.At(r, c);
        px[0] = 200, px[1] = 150, px[2] = 100, px[3] = 77;
      }
    ASSERT_EQ(1, ImageAlphaResize(src.p, dst.p, IMAGE_INTERPOLATION_BILINEAR));
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE("alpha " + std::to_string(alpha) + " at " + std::to_string(r) + "," +
                     std::to_string(c));
        const uint8_t* px = dst.At(r, c);
        // The last destination row and the last destination column are treated as edges.
        const bool edge = r == 4 || c == 5;
        // Fully transparent source pixels leave the destination pixel as it was.
        if (alpha == 0) {
          EXPECT_EQ(200, px[0]);
          EXPECT_EQ(100, px[2]);
          EXPECT_EQ(77, px[3]);
        } else {
          EXPECT_EQ(10, px[0]);
          EXPECT_EQ(30, px[2]);
          EXPECT_EQ(edge ? 77 : 255, px[3]);  // edges keep the destination alpha
        }
      }
  }
}

TEST(ImageResize, MaskSetsAlphaAndZeroClearsThePixel) {
  struct Case {
    const char* name;
    int mask;
    bool bilinear;
    // The expected values fit scaling the existing alpha of 200 by mask/255: 128 gives 100 and 255
    // keeps 200. Nearest writes the mask value itself.
    int wantAlpha;  // -1: the whole pixel is cleared
  };
  const Case cases[] = {{"bilinear 0", 0, true, -1},  {"bilinear 255", 255, true, 200},
                        {"bilinear 128", 128, true, 100}, {"nearest 0", 0, false, -1},
                        {"nearest 128", 128, false, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pic mask(3, 3, 1, true), dst(5, 4, 4, true);
    mask.Fill(uint8_t(c.mask));
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 5; ++k) {
        uint8_t* px = dst.At(r, k);
        px[0] = 1, px[1] = 2, px[2] = 3, px[3] = 200;
      }
    ASSERT_EQ(1, c.bilinear ? ImageStretchMask(mask.p, dst.p) : StretchMaskResizeNear(mask.p, dst.p));
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 5; ++k) {
        const uint8_t* px = dst.At(r, k);
        if (c.wantAlpha < 0) {
          // The whole pixel, colour and alpha alike, must be zero.
          EXPECT_EQ(0, px[0] | px[1] | px[2] | px[3]);
        } else {
          // The colour is left alone; only alpha changes.
          EXPECT_EQ(1, px[0]);
          EXPECT_EQ(c.wantAlpha, px[3]);
        }
      }
  }
}

TEST(ImageResize, MaskOfMoreThanEightBitsReadsItsLastByte) {
  // Bit count 32 moves every read 3 bytes on: column j reads byte j + 3.
  Pic mask(2, 2, 1, true, 8), dst(2, 2, 4, true);
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 8; ++k) mask.At(r, 0)[k] = uint8_t(10 * k + 1);
  mask.p.nBitCount = 32;
  dst.Fill(255);
  ASSERT_EQ(1, ImageStretchMask(mask.p, dst.p));
  EXPECT_EQ(31, dst.At(0, 0)[3]);
  EXPECT_EQ(41, dst.At(0, 1)[3]);
  EXPECT_EQ(41, dst.At(1, 1)[3]);
}

TEST(ImageResize, CubicSmoothsInnerTapsOnlyAtStrongScaling) {
  // One-colour rows; the vertical step is 4096, so only the horizontal
  // filter shapes column 1.
  struct Case {
    int sw, dw;
    std::vector<int> source;  // leading columns, the rest 0
    int want;
  };
  // The steps come from (sw - 1) * 4096 / (dw - 1). Smoothing shows at steps up to 2048 and from
  // 8192 up, and not at 2049 or 8191.
  const Case cases[] = {
      {3, 5, {0, 0, 255}, 48},             // step 2048: smoothed
      {2050, 4097, {0, 0, 255}, 0},        // step 2049: plain taps
      {5, 3, {0, 0, 90, 0, 255}, 87},      // step 8192: smoothed
      {8192, 4097, {0, 0, 90, 255}, 90},   // step 8191: plain taps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + " to " + std::to_string(c.dw));
    Pic src(c.sw, 2, 4, true), dst(c.dw, 2, 4, true);
    for (int r = 0; r < 2; ++r)
      for (size_t k = 0; k < c.source.size(); ++k)
        std::fill(src.At(r, int(k)), src.At(r, int(k)) + 3, uint8_t(c.source[k]));
    ASSERT_EQ(1, ImageResize(src.p, dst.p, IMAGE_INTERPOLATION_CONVOLVE));
    EXPECT_EQ(c.want, dst.At(0, 1)[0]);
    EXPECT_EQ(c.want, dst.At(1, 1)[2]);
  }
}

TEST(ImageResize, Yv12TakesThePitchesItIsGiven) {
  const int sw = 35, sh = 21, dw = 17, dh = 9;
  // The chroma planes round half sizes up: 35x21 gives 18x11, and 17x9 gives 9x5.
  const int scw = (sw + 1) / 2, sch = (sh + 1) / 2, dcw = (dw + 1) / 2, dch = (dh + 1) / 2;
  std::vector<uint8_t> sy(size_t(sw) * sh, 60), su(size_t(scw) * sch, 120), sv(su.size(), 180);
  std::vector<uint8_t> dy(size_t(dw) * dh), du(size_t(dcw) * dch), dv(du.size());
  // Descriptions with no pitch: the arguments supply them.
  const IMG_PARAM src{nullptr, sw, sh, 0, 8, 0, 0, sw, sh};
  const IMG_PARAM dst{nullptr, dw, dh, 0, 8, 0, 0, dw, dh};
  ASSERT_EQ(1, ImageResizeYV12(src, sy.data(), su.data(), sv.data(), sw, scw, scw, dst, dy.data(),
                               du.data(), dv.data(), dw, dcw, dcw, IMAGE_INTERPOLATION_BILINEAR));
  // Constant planes must stay constant, which shows each plane was read and written through its
  // own pitch.
  EXPECT_EQ(std::vector<uint8_t>(dy.size(), 60), dy);
  EXPECT_EQ(std::vector<uint8_t>(du.size(), 120), du);
  EXPECT_EQ(std::vector<uint8_t>(dv.size(), 180), dv);

  IMG_PARAM narrow = dst;
  narrow.cx = 1;
  // A destination rectangle one pixel wide is refused, with a result of 0.
  EXPECT_EQ(0, ImageResizeYV12(src, sy.data(), su.data(), sv.data(), sw, scw, scw, narrow,
                               dy.data(), du.data(), dv.data(), dw, dcw, dcw,
                               IMAGE_INTERPOLATION_BILINEAR));
}

TEST(ImageResize, RectanglesAtTheFarEdgesOfExactBuffers) {
  // Source and destination rectangles touching the right and bottom edges.
  for (const Method& m : CopyingMethods()) {
    SCOPED_TRACE(m.name);
    if (IsChroma(m)) {
      Pic src = ChromaPic(11, 9), dst = ChromaPic(13, 7);
      src.Noise(5);
      // The source rectangle spans columns 3-10 and rows 2-8, ending on the buffer's last column
      // and row. The destination spans columns 5-12 and rows 1-6.
      src.Rect(3, 2, 8, 7);
      dst.Rect(5, 1, 8, 6);
      EXPECT_EQ(1, m.run(src.p, dst.p));
    } else {
      Pic src(11, 9, m.bpp, m.bottomUp), dst(13, 7, m.bpp, m.bottomUp);
      src.Noise(5);
      src.Rect(3, 2, 8, 7);
      dst.Rect(5, 1, 8, 6);
      EXPECT_EQ(1, m.run(src.p, dst.p));
    }
  }
}

TEST(ImageResizeRefusals, BadRectanglesWriteNothing) {
  struct Case {
    const char* name;
    std::function<int(IMG_PARAM& s, IMG_PARAM& d)> call;
  };
  // A bilinear luma call shared by the cases that only change one field.
  auto y2 = [](IMG_PARAM& s, IMG_PARAM& d) { return ImageResizeY(s, d, IMAGE_INTERPOLATION_BILINEAR); };
  const Case cases[] = {
      {"destination one pixel wide", [&](IMG_PARAM& s, IMG_PARAM& d) { d.cx = 1; return y2(s, d); }},
      {"destination one pixel high", [](IMG_PARAM& s, IMG_PARAM& d) { d.cy = 1; return ImageResize(s, d, IMAGE_INTERPOLATION_NEAREST); }},
      {"source width 0", [&](IMG_PARAM& s, IMG_PARAM& d) { s.cx = 0; return y2(s, d); }},
      {"source height 0", [](IMG_PARAM& s, IMG_PARAM& d) { s.cy = 0; return ImageResize(s, d, IMAGE_INTERPOLATION_BILINEAR); }},
      {"source width 0, nearest 8-bit", [](IMG_PARAM& s, IMG_PARAM& d) { s.cx = 0; return ImageResize8(s, d, IMAGE_INTERPOLATION_NEAREST); }},
      {"destination width 0, nearest 8-bit", [](IMG_PARAM& s, IMG_PARAM& d) { d.cx = 0; return ImageResize8(s, d, IMAGE_INTERPOLATION_NEAREST); }},
      {"chroma source height 0", [](IMG_PARAM& s, IMG_PARAM& d) { s.cy = 0; return ImageResizeUV(s, d, IMAGE_INTERPOLATION_NEAREST); }},
      {"luma with cubic", [](IMG_PARAM& s, IMG_PARAM& d) { return ImageResizeY(s, d, IMAGE_INTERPOLATION_CONVOLVE); }},
      {"chroma with cubic", [](IMG_PARAM& s, IMG_PARAM& d) { return ImageResizeUV(s, d, IMAGE_INTERPOLATION_CONVOLVE); }},
      {"8-bit with cubic", [](IMG_PARAM& s, IMG_PARAM& d) { return ImageResize8(s, d, IMAGE_INTERPOLATION_CONVOLVE); }},
      {"32-bit with method 7", [](IMG_PARAM& s, IMG_PARAM& d) { return ImageResize(s, d, IMAGE_INTERPOLATION(7)); }},
      {"mask of 4 bits", [](IMG_PARAM& s, IMG_PARAM& d) { s.nBitCount = 4; return ImageStretchMask(s, d); }},
      {"mask of 0 bits", [](IMG_PARAM& s, IMG_PARAM& d) { s.nBitCount = 0; return ImageStretchMask(s, d); }},
      {"source rectangle past the pitch", [&](IMG_PARAM& s, IMG_PARAM& d) { s.x = 13; return y2(s, d); }},
      {"destination rectangle past the pitch", [&](IMG_PARAM& s, IMG_PARAM& d) { d.cx = 20; return y2(s, d); }},
      {"negative left", [&](IMG_PARAM& s, IMG_PARAM& d) { s.x = -1; return y2(s, d); }},
      {"bottom-up rectangle below the picture", [](IMG_PARAM& s, IMG_PARAM& d) { s.y = 2; return ImageResize(s, d, IMAGE_INTERPOLATION_BILINEAR); }},
      {"bottom-up picture of height 0", [](IMG_PARAM& s, IMG_PARAM& d) { d.nHeight = 0; return ImageAlphaResize(s, d, IMAGE_INTERPOLATION_BILINEAR); }},
      {"four-sample mean one pixel high", [](IMG_PARAM& s, IMG_PARAM& d) { d.cy = 1; return DIB_ResizeBiLinerY_Simulate(s, d); }},
      {"nearest mask of width 0", [](IMG_PARAM& s, IMG_PARAM& d) { s.cx = 0; return StretchMaskResizeNear(s, d); }},
  };
  // Every case must return 0 and leave both buffers untouched, including the canary bytes around
  // them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 4x4 pictures with 16-byte rows, filled for 32-bit and 8-bit alike.
    Guarded sb(64), db(64);
    IMG_PARAM s{sb.data(), 4, 4, 16, 32, 0, 0, 4, 4};
    IMG_PARAM d{db.data(), 4, 4, 16, 32, 0, 0, 4, 4};
    EXPECT_EQ(0, c.call(s, d));
    EXPECT_TRUE(sb.Untouched());
    EXPECT_TRUE(db.Untouched());
  }
}
