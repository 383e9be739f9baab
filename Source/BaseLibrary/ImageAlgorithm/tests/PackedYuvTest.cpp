// Packed 4:2:2 conversions and the rectangle copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ColorConvert.h"
#include "RgbTestSupport.h"

using rgbtest::Guarded;

namespace {
using Bytes = std::vector<uint8_t>;

// Same main formula the planar conversions use; pinned by their colour table.
void FromYuv(int y, int u, int v, uint8_t* bgr) {
  auto clamp = [](int x) { return uint8_t(std::min(std::max(x, 0), 255)); };
  bgr[2] = clamp((9536 * y + 13074 * v - 1826095) >> 13);
  bgr[1] = clamp((9536 * y - 3203 * u - 6660 * v + 1109918) >> 13);
  bgr[0] = clamp((9536 * y + 16532 * u - 2268594) >> 13);
}
}  // namespace

TEST(PackedYuv, Yuv420ToPackedRepeatsBlockChromaOnBothRows) {
  // A 4x4 picture; the 2x2 rectangle at (2, 2) goes to rows 1 and 2.
  Bytes y(16), u(4), v(4);
  for (int i = 0; i < 16; ++i) y[size_t(i)] = uint8_t(100 + i);
  for (int i = 0; i < 4; ++i) {
    u[size_t(i)] = uint8_t(10 + i);
    v[size_t(i)] = uint8_t(20 + i);
  }
  for (unsigned yuy2 : {1u, 0u}) {
    Bytes out(4 * 4, 0);  // four rows of 4 bytes
    Yuv420_2_YUY2(out.data(), 4, 0, 1, 2, 2, yuy2, y.data(), u.data(), v.data(), 4, 2, 2, 2, 2);
    const Bytes want = yuy2 ? Bytes{0, 0, 0, 0, 110, 13, 111, 23, 114, 13, 115, 23, 0, 0, 0, 0}
                            : Bytes{0, 0, 0, 0, 13, 110, 23, 111, 13, 114, 23, 115, 0, 0, 0, 0};
    EXPECT_EQ(want, out) << "order " << yuy2;
  }
}

TEST(PackedYuv, PackedToYuv420AveragesTheRowPairAndRoundTrips) {
  // Rows: Y0 U Y1 V with different chroma on the two rows.
  const Bytes packed = {1, 51, 2, 90, 5, 61, 6, 100,  // row 0: two pairs
                        3, 60, 4, 71, 7, 70, 8, 110};  // row 1
  Bytes y(4 * 4, 0), u(2 * 2, 0), v(2 * 2, 0);
  // Into the rectangle at (0, 2) of a 4x4 picture.
  YUY2_2_Yuv420(y.data(), u.data(), v.data(), 4, 2, 2, 0, 2, 4, 2, packed.data(), 8, 1, 0, 0);
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 5, 6, 3, 4, 7, 8}), y);
  EXPECT_EQ((Bytes{0, 0, 55, 65}), u);
  EXPECT_EQ((Bytes{0, 0, 80, 105}), v);

  // Planes -> UYVY -> planes gives the planes back.
  Bytes py(6 * 4), pu(3 * 2), pv(3 * 2);
  for (size_t i = 0; i < py.size(); ++i) py[i] = uint8_t(16 + i * 7);
  for (size_t i = 0; i < pu.size(); ++i) {
    pu[i] = uint8_t(40 + i * 13);
    pv[i] = uint8_t(200 - i * 11);
  }
  Bytes mid(12 * 4);
  Yuv420_2_YUY2(mid.data(), 12, 0, 0, 6, 4, 0, py.data(), pu.data(), pv.data(), 6, 3, 3, 0, 0);
  Bytes by(py.size()), bu(pu.size()), bv(pv.size());
  YUY2_2_Yuv420(by.data(), bu.data(), bv.data(), 6, 3, 3, 0, 0, 6, 4, mid.data(), 12, 0, 0, 0);
  EXPECT_EQ(py, by);
  EXPECT_EQ(pu, bu);
  EXPECT_EQ(pv, bv);
}

TEST(PackedYuv, BltSwapsByteOrderOnlyWhenOrdersDiffer) {
  const Bytes src = {10, 20, 30, 40, 11, 21, 31, 41};  // one row of 4 pixels
  Bytes same(8, 0), swapped(8, 0);
  YUY2_Blt_fast(same.data(), 8, 0, 0, 4, 1, 1, src.data(), 8, 7, 0, 0);
  YUY2_Blt_fast(swapped.data(), 8, 0, 0, 4, 1, 0, src.data(), 8, 1, 0, 0);
  EXPECT_EQ(src, same);
  EXPECT_EQ((Bytes{20, 10, 40, 30, 21, 11, 41, 31}), swapped);

  // A rectangle at (2, 1) of a 4x2 picture moves only its own bytes.
  const Bytes pic = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Bytes out(16, 0);
  YUY2_Blt_fast(out.data(), 8, 0, 0, 2, 1, 1, pic.data(), 8, 0, 2, 1);
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 13, 16, 15}), out);
}

TEST(PackedYuv, PackedToRgb24IsBottomUpWithOddLastPixel) {
  // Source: two packed rows of 2 pairs each (8 bytes), YUY2.
  const Bytes src = {30, 60, 80, 200, 120, 90, 160, 140,  //
                     50, 110, 70, 150, 235, 128, 16, 128};
  // Three pixels of each row go to picture rows 1 and 2 of a 4-row bitmap
  // at x 1; rows are 12 bytes.
  Bytes dst(12 * 4, 0x5A);
  YUY2_2_Rgb24(dst.data(), 4, 12, 1, 1, 3, 2, src.data(), 8, 1, 0, 0);
  for (int k = 0; k < 2; ++k) {
    const uint8_t* s = src.data() + 8 * k;
    const uint8_t* row = dst.data() + (4 - 1 - 1 - k) * 12;  // picture row 1 + k
    uint8_t want[9];
    FromYuv(s[0], s[1], s[3], want);
    FromYuv(s[2], s[1], s[3], want + 3);
    FromYuv(s[4], s[5], s[7], want + 6);  // the odd last pixel: first of its pair
    EXPECT_EQ(Bytes(want, want + 9), Bytes(row + 3, row + 12)) << "row " << k;
    EXPECT_EQ(0x5A, row[0]);
  }
  EXPECT_EQ(Bytes(12, 0x5A), Bytes(dst.begin() + 36, dst.end()));  // picture row 0
  EXPECT_EQ(Bytes(12, 0x5A), Bytes(dst.begin(), dst.begin() + 12));  // picture row 3

  // An odd source x starts at its pixel pair.
  Bytes a(12 * 4, 0), b(12 * 4, 0);
  YUY2_2_Rgb24(a.data(), 4, 12, 0, 0, 2, 1, src.data(), 8, 1, 3, 0);
  YUY2_2_Rgb24(b.data(), 4, 12, 0, 0, 2, 1, src.data(), 8, 1, 2, 0);
  EXPECT_EQ(b, a);
}

TEST(PackedYuv, Rgb24ToPackedPairsAndLonePixel) {
  // A bottom-up 3x2 bitmap (rows of 12 bytes): picture row 1 (memory row 0)
  // is red, green, blue; picture row 0 is black.
  Bytes bits(24, 0);
  const uint8_t row1[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  std::copy(row1, row1 + 9, bits.begin());
  for (unsigned yuy2 : {1u, 0u}) {
    Bytes out(8 * 2, 0xEE);
    Rgb24_2_YUY2(out.data(), 8, 0, 1, 3, 1, yuy2, bits.data(), 2, 12, 0, 1);
    // Red + green: Y 81, 144 and the two-pixel chroma; blue alone: Y twice
    // and its own chroma.
    const Bytes want = yuy2 ? Bytes{81, 71, 144, 136, 40, 239, 40, 109}
                            : Bytes{71, 81, 136, 144, 239, 40, 109, 40};
    EXPECT_EQ(Bytes(8, 0xEE), Bytes(out.begin(), out.begin() + 8));
    EXPECT_EQ(want, Bytes(out.begin() + 8, out.end())) << "order " << yuy2;
  }
}

TEST(PackedYuv, Yv12BltCopiesLumaRowPairsAndTheirChromaRows) {
  const int w = 6, h = 6;
  Bytes sy(w * h), su(3 * 3), sv(3 * 3);
  for (size_t i = 0; i < sy.size(); ++i) sy[i] = uint8_t(i + 1);
  for (size_t i = 0; i < su.size(); ++i) {
    su[i] = uint8_t(100 + i);
    sv[i] = uint8_t(200 + i);
  }
  Bytes dy(w * h, 0), du(9, 0), dv(9, 0);
  // Rows 2 and 3, 3 pixels wide, from (2, 2) to (2, 2).
  YV12_Blt_fast(dy.data(), du.data(), dv.data(), w, 3, 3, 2, 2, 3, 4, sy.data(), su.data(),
                sv.data(), w, 3, 3, 2, 2);
  Bytes wy(w * h, 0);
  for (int r = 2; r < 4; ++r)
    for (int c = 2; c < 5; ++c) wy[size_t(r * w + c)] = sy[size_t(r * w + c)];
  EXPECT_EQ(wy, dy);
  // Chroma row 1, columns 1 and 2.
  EXPECT_EQ((Bytes{0, 0, 0, 0, 104, 105, 0, 0, 0}), du);
  EXPECT_EQ((Bytes{0, 0, 0, 0, 204, 205, 0, 0, 0}), dv);
}

TEST(PackedYuvRefusals, OddSizesAndOutOfRangeRectanglesWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(uint8_t* dst, uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v)> call;
  };
  // Buffers: packed/bitmap 4 rows of 24 bytes, planes for 8x4.
  const Case cases[] = {
      {"Yuv420_2_YUY2 odd width",
       [](uint8_t* d, uint8_t*, uint8_t* y, uint8_t* u, uint8_t* v) {
         Yuv420_2_YUY2(d, 24, 0, 0, 5, 2, 1, y, u, v, 8, 4, 4, 0, 0);
       }},
      {"Yuv420_2_YUY2 odd height",
       [](uint8_t* d, uint8_t*, uint8_t* y, uint8_t* u, uint8_t* v) {
         Yuv420_2_YUY2(d, 24, 0, 0, 4, 3, 1, y, u, v, 8, 4, 4, 0, 0);
       }},
      {"Yuv420_2_YUY2 width 0",
       [](uint8_t* d, uint8_t*, uint8_t* y, uint8_t* u, uint8_t* v) {
         Yuv420_2_YUY2(d, 24, 0, 0, 0, 2, 1, y, u, v, 8, 4, 4, 0, 0);
       }},
      {"YUY2_2_Yuv420 odd width",
       [](uint8_t*, uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v) {
         YUY2_2_Yuv420(y, u, v, 8, 4, 4, 0, 0, 3, 2, s, 24, 1, 0, 0);
       }},
      {"YUY2_2_Yuv420 height 0",
       [](uint8_t*, uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v) {
         YUY2_2_Yuv420(y, u, v, 8, 4, 4, 0, 0, 4, 0, s, 24, 1, 0, 0);
       }},
      {"YUY2_2_Yuv420 outside the V plane",
       [](uint8_t*, uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v) {
         YUY2_2_Yuv420(y, u, v, 8, 4, 4, 2, 0, 8, 2, s, 24, 1, 0, 0);
       }},
      {"YUY2_2_Rgb24 below the bitmap",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         YUY2_2_Rgb24(d, 4, 24, 0, 3, 4, 2, s, 24, 1, 0, 0);
       }},
      {"YUY2_2_Rgb24 width 0",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         YUY2_2_Rgb24(d, 4, 24, 0, 0, 0, 2, s, 24, 1, 0, 0);
       }},
      {"YUY2_2_Rgb24 no source",
       [](uint8_t* d, uint8_t*, uint8_t*, uint8_t*, uint8_t*) {
         YUY2_2_Rgb24(d, 4, 24, 0, 0, 4, 2, nullptr, 24, 1, 0, 0);
       }},
      {"Rgb24_2_YUY2 past the destination pitch",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         Rgb24_2_YUY2(d, 24, 8, 0, 5, 2, 1, s, 4, 24, 0, 0);
       }},
      {"Rgb24_2_YUY2 odd count whose last pair passes the pitch",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         Rgb24_2_YUY2(d, 6, 0, 0, 3, 2, 1, s, 4, 24, 0, 0);
       }},
      {"Rgb24_2_YUY2 past the source row",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         Rgb24_2_YUY2(d, 24, 0, 0, 6, 2, 1, s, 4, 24, 3, 0);
       }},
      {"Rgb24_2_YUY2 above the bitmap",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         Rgb24_2_YUY2(d, 24, 0, 0, 4, 3, 1, s, 4, 24, 0, 2);
       }},
      {"Rgb24_2_YUY2 height 0",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         Rgb24_2_YUY2(d, 24, 0, 0, 4, 0, 1, s, 4, 24, 0, 0);
       }},
      {"YV12_Blt_fast odd row count",
       [](uint8_t*, uint8_t*, uint8_t* y, uint8_t* u, uint8_t* v) {
         YV12_Blt_fast(y, u, v, 8, 4, 4, 0, 0, 8, 3, y, u, v, 8, 4, 4, 0, 0);
       }},
      {"YV12_Blt_fast no rows",
       [](uint8_t*, uint8_t*, uint8_t* y, uint8_t* u, uint8_t* v) {
         YV12_Blt_fast(y, u, v, 8, 4, 4, 0, 2, 8, 2, y, u, v, 8, 4, 4, 0, 0);
       }},
      {"YUY2_Blt_fast odd width",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         YUY2_Blt_fast(d, 24, 0, 0, 3, 2, 1, s, 24, 0, 0, 0);
       }},
      {"YUY2_Blt_fast odd x",
       [](uint8_t* d, uint8_t* s, uint8_t*, uint8_t*, uint8_t*) {
         YUY2_Blt_fast(d, 24, 0, 0, 2, 2, 1, s, 24, 0, 1, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guarded dst(96), src(96), y(32), u(8), v(8);
    c.call(dst.data(), src.data(), y.data(), u.data(), v.data());
    EXPECT_TRUE(dst.Untouched());
    EXPECT_TRUE(src.Untouched());
    EXPECT_TRUE(y.Untouched());
    EXPECT_TRUE(u.Untouched());
    EXPECT_TRUE(v.Untouched());
  }
}
