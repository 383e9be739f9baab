// RGB <-> planar 4:2:0: the colour table, orientation and odd edges of every
// layout, the simple ten-bit routines, and refused inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ColorConvert.h"
#include "RgbTestSupport.h"

using rgbtest::Guarded;
using rgbtest::Header;
using rgbtest::RowBytes;

namespace {

// Channel values from 0 to 255 as plain ints. The bitmaps store them as blue, green, red.
struct Rgb {
  int r, g, b;
};

// Colour, its luma, the chroma of a block of that colour, the per-pixel
// chroma terms, and what the block's YUV gives back.
struct Colour {
  const char* name;
  Rgb rgb;
  // Luma, and the chroma of a 2x2 block of this colour. Each chroma value is the block mean of
  // termU or termV plus 128: red's termU of -38 gives (4*-38 + 512) >> 2 = 90.
  int y, u, v;
  // Per-pixel chroma before the 128 offset, floored by the arithmetic shift. Red's termU is
  // (-2425*255) >> 14 = -618375 >> 14 = -38, not -37.
  int termU, termV;
  // What the block's y, u and v convert back to. White gives 254 in each channel, not 255, because
  // the 13-bit formulas floor.
  Rgb back;
};
// Grid::At indexes this table, so entries must keep their positions. Red's luma 81 is (4211*255)
// >> 14 = 65, plus 16. Its back value 252 is (9536*81 + 13074*239 - 1826095) >> 13.
const Colour kColours[] = {
    {"black", {0, 0, 0}, 16, 128, 128, 0, 0, {0, 0, 0}},
    {"white", {255, 255, 255}, 235, 128, 128, 0, 0, {254, 254, 254}},
    {"red", {255, 0, 0}, 81, 90, 239, -38, 111, {252, 0, 0}},
    {"green", {0, 255, 0}, 144, 53, 34, -75, -94, {0, 254, 0}},
    {"blue", {0, 0, 255}, 40, 239, 109, 111, -19, {0, 0, 251}},
};
// Must equal the number of kColours entries, because At takes indices modulo it.
constexpr int kColourCount = 5;

// A picture of colour indices, row 0 at the top; the fourth byte of pixel
// (r, c) is unique so that alpha placement shows.
struct Grid {
  int w, h;
  // Colour index of pixel (r, c). For example, (1, 2) gives (3 + 2 + 2) % 5 = 2, which is green.
  int At(int r, int c) const { return (3 * r + c + r * c) % kColourCount; }
  // Distinct for every pixel while columns stay below 16 and the sum stays under 256. Every grid
  // here does, having at most 7 rows and columns.
  static uint8_t Alpha(int r, int c) { return uint8_t(0x40 + r * 16 + c); }
};

// The bitmap bytes of a grid: rows top-down in memory, or bottom-up.
std::vector<uint8_t> Bitmap(const Grid& g, int bpp, bool bottomUp) {
  // The buffer starts zeroed, so padding bytes at the end of each row stay 0.
  const size_t rowBytes = RowBytes(g.w, bpp * 8);
  std::vector<uint8_t> bits(rowBytes * g.h, 0);
  for (int r = 0; r < g.h; ++r) {
    // When bottom-up, picture row r lands in memory row h-1-r, so the top row of a 3-row picture
    // is stored last.
    uint8_t* row = bits.data() + (bottomUp ? g.h - 1 - r : r) * rowBytes;
    for (int c = 0; c < g.w; ++c) {
      const Rgb& p = kColours[g.At(r, c)].rgb;
      // Bytes are stored blue, green, red, then the optional fourth byte.
      row[c * bpp] = uint8_t(p.b);
      row[c * bpp + 1] = uint8_t(p.g);
      row[c * bpp + 2] = uint8_t(p.r);
      // Only 32-bit pixels get the fourth byte. It is set to the pixel's unique alpha, so a
      // misplaced or flipped alpha plane is caught.
      if (bpp == 4) row[c * bpp + 3] = Grid::Alpha(r, c);
    }
  }
  return bits;
}

// Planar 4:2:0 buffers of exact size, with rows packed and no padding.
struct Planes {
  int w, h, cw, ch;
  std::vector<uint8_t> y, u, v, a;
  // Chroma size rounds up, so an odd edge keeps a half block: a 5x3 picture has 3x2 chroma. The
  // alpha plane is full size.
  Planes(int width, int height)
      : w(width), h(height), cw((width + 1) / 2), ch((height + 1) / 2),
        y(size_t(w) * h), u(size_t(cw) * ch), v(size_t(cw) * ch), a(size_t(w) * h) {}
};

// Chroma of a block: floor of the mean of its pixels' terms, plus 128.
Planes Expected(const Grid& g) {
  // Luma and alpha are per pixel. Chroma averages those pixels of each 2x2 block that fall inside
  // the picture.
  Planes p(g.w, g.h);
  for (int r = 0; r < g.h; ++r)
    for (int c = 0; c < g.w; ++c) {
      p.y[r * g.w + c] = uint8_t(kColours[g.At(r, c)].y);
      p.a[r * g.w + c] = Grid::Alpha(r, c);
    }
  for (int br = 0; br < p.ch; ++br)
    for (int bc = 0; bc < p.cw; ++bc) {
      int su = 0, sv = 0, n = 0;
      // These bounds clip blocks at an odd right or bottom edge, so n is 4 inside, 2 along one
      // edge and 1 in an odd corner. For example, in a 3x3 picture block (1, 1) holds only pixel
      // (2, 2).
      for (int r = 2 * br; r < std::min(2 * br + 2, g.h); ++r)
        for (int c = 2 * bc; c < std::min(2 * bc + 2, g.w); ++c, ++n) {
          su += kColours[g.At(r, c)].termU;
          sv += kColours[g.At(r, c)].termV;
        }
      // Four pixels: (sum + 512) >> 2; two: (sum + 256) >> 1; one: term + 128.
      auto mean = [n](int sum) { return n == 1 ? sum + 128 : n == 2 ? (sum + 256) >> 1 : (sum + 512) >> 2; };
      // Adding 512 before shifting by 2 gives floor(sum/4) + 128, since 512/4 is 128. For example,
      // red, green, white and black sum to -113 and give 399 >> 2 = 99.
      p.u[br * p.cw + bc] = uint8_t(mean(su));
      p.v[br * p.cw + bc] = uint8_t(mean(sv));
    }
  return p;
}

// Every RGB to 4:2:0 entry, with the row order and pixel size it reads.
struct ToYuv {
  std::string name;
  // Bytes per pixel in the input bitmap, 3 or 4.
  int bpp;
  // Whether the routine expects picture row 0 last in memory. Bitmap lays out the input that way,
  // so a routine that reads the wrong order fails the layout test.
  bool bottomUp;
  // Whether the routine also fills the alpha plane, which is then compared.
  bool alpha;
  // Calls the routine on the given planes, header and bits, with chroma rows cw long.
  std::function<void(Planes&, const tagBITMAPINFOHEADER&, const uint8_t*)> run;
};
std::vector<ToYuv> ToYuvRoutines() {
  return {
      {"Rgb24_2_yuv420", 3, true, false,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         Rgb24_2_yuv420(p.y.data(), p.u.data(), p.v.data(), p.w, p.cw, p.cw, &h, bits);
       }},
      {"Rgb32_2_yuv420", 4, true, false,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         Rgb32_2_yuv420(p.y.data(), p.u.data(), p.v.data(), p.w, p.cw, p.cw, &h, bits);
       }},
      {"Argb_2_yuv420", 4, false, false,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         Argb_2_yuv420(p.y.data(), p.u.data(), p.v.data(), p.w, p.cw, p.cw, &h, bits);
       }},
      {"Rgb32_2_yuv420_Ex positive height", 4, false, false,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         // Ex takes a raw pointer, size and pitch instead of a header. A positive height is
         // expected to read top-down, and a return of 1 means the call was accepted.
         EXPECT_EQ(1, Rgb32_2_yuv420_Ex(p.y.data(), p.u.data(), p.v.data(), p.w, p.cw, p.cw,
                                        bits, h.biWidth, h.biHeight, h.biWidth * 4));
       }},
      {"Rgb32_2_yuv420_Ex negative height", 4, true, false,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         // The same bytes, read with a negated height, are expected to be bottom-up.
         EXPECT_EQ(1, Rgb32_2_yuv420_Ex(p.y.data(), p.u.data(), p.v.data(), p.w, p.cw, p.cw,
                                        bits, h.biWidth, -h.biHeight, h.biWidth * 4));
       }},
      {"Rgb32_2_yuv420A order 0", 4, false, true,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         // Order 0 reads the bits top-down and order 1 bottom-up, as the bottomUp flags of these
         // two entries state.
         Rgb32_2_yuv420A(p.y.data(), p.u.data(), p.v.data(), p.a.data(), p.w, p.cw, p.cw, &h,
                         bits, 0);
       }},
      {"Rgb32_2_yuv420A order 1", 4, true, true,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         Rgb32_2_yuv420A(p.y.data(), p.u.data(), p.v.data(), p.a.data(), p.w, p.cw, p.cw, &h,
                         bits, 1);
       }},
      {"Rgb32_2_yuv420A_R", 4, true, true,
       [](Planes& p, const tagBITMAPINFOHEADER& h, const uint8_t* bits) {
         Rgb32_2_yuv420A_R(p.y.data(), p.u.data(), p.v.data(), p.a.data(), p.w, p.cw, p.cw, &h,
                           bits);
       }},
  };
}

// The main YUV to RGB formulas, for placing expected pixels in the layout
// tests (the values themselves are pinned by the colour table).
Rgb FromYuv(int y, int u, int v) {
  // The shift comes before the clamp. A negative sum floors to a negative value that then clamps
  // to 0, and 256 or more clamps to 255.
  auto clamp = [](int x) { return std::min(std::max(x, 0), 255); };
  return {clamp((9536 * y + 13074 * v - 1826095) >> 13),
          clamp((9536 * y - 3203 * u - 6660 * v + 1109918) >> 13),
          clamp((9536 * y + 16532 * u - 2268594) >> 13)};
}

// Distinct planes: every luma sample and every chroma block differs.
Planes DistinctPlanes(int w, int h) {
  Planes p(w, h);
  // Luma stays in 16..235, u in 30..229 and v in 21..220. Steps of 53, 71 and 47 make neighbouring
  // samples differ.
  for (int i = 0; i < w * h; ++i) p.y[size_t(i)] = uint8_t(16 + (i * 53) % 220);
  for (int i = 0; i < p.cw * p.ch; ++i) {
    p.u[size_t(i)] = uint8_t(30 + (i * 71) % 200);
    p.v[size_t(i)] = uint8_t(220 - (i * 47) % 200);
  }
  return p;
}

struct ToRgb {
  std::string name;
  int bitCount;
  bool bottomUp;
  // kNone is 24-bit with no fourth byte. kKeep leaves the fourth byte as it was, and kOpaque
  // writes it as 255. The layout test checks each case.
  enum { kNone, kKeep, kOpaque } fourth;
  // Matches the three conversions' signature: header, bitmap, Y, U, V, then the luma row length
  // and the two chroma row lengths, as the tests pass them.
  void (*run)(tagBITMAPINFOHEADER*, unsigned char*, const unsigned char*, const unsigned char*,
              const unsigned char*, int, int, int);
};
// Argb is the one layout written top-down. The other two are bottom-up bitmaps.
const ToRgb kToRgb[] = {
    {"Yuv420_2_rgb24", 24, true, ToRgb::kNone, Yuv420_2_rgb24},
    {"Yuv420_2_rgb32", 32, true, ToRgb::kKeep, Yuv420_2_rgb32},
    {"Yuv420_2_Argb", 32, false, ToRgb::kOpaque, Yuv420_2_Argb},
};

}  // namespace

TEST(RgbToYuv420, ColourTableGivesStudioRangeValuesInEveryLayout) {
  for (const ToYuv& conv : ToYuvRoutines()) {
    for (const Colour& col : kColours) {
      SCOPED_TRACE(conv.name + " " + col.name);
      // A uniform 2x2 picture is a single full chroma block, so row order cannot affect the
      // result.
      const size_t rowBytes = RowBytes(2, conv.bpp * 8);
      // Zero-filled, so 32-bit inputs have fourth bytes of 0 and any row padding is 0.
      std::vector<uint8_t> bits(rowBytes * 2);
      for (size_t r = 0; r < 2; ++r)
        for (size_t c = 0; c < 2; ++c) {
          uint8_t* px = bits.data() + r * rowBytes + c * size_t(conv.bpp);
          px[0] = uint8_t(col.rgb.b);
          px[1] = uint8_t(col.rgb.g);
          px[2] = uint8_t(col.rgb.r);
        }
      Planes p(2, 2);
      const auto h = Header(2, 2, conv.bpp * 8);
      conv.run(p, h, bits.data());
      // All four luma samples must equal the table's y, and the one chroma sample must equal its u
      // and v.
      EXPECT_EQ(std::vector<uint8_t>(4, uint8_t(col.y)), p.y);
      EXPECT_EQ(col.u, p.u[0]);
      EXPECT_EQ(col.v, p.v[0]);
    }
  }
}

TEST(RgbToYuv420, ThreeByThreeBottomUpTakesFourTwoAndOnePixelChroma) {
  // Top row red green blue, then white black red, bottom green blue white.
  const Rgb rows[3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                          {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}},
                          {{0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
  std::vector<uint8_t> bits(12 * 3);  // rows of 12 bytes, bottom row first
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // (2 - r) puts picture row r at memory row 2 - r, so the bottom picture row comes first.
      uint8_t* px = bits.data() + (2 - r) * 12 + c * 3;
      px[0] = uint8_t(rows[r][c].b);
      px[1] = uint8_t(rows[r][c].g);
      px[2] = uint8_t(rows[r][c].r);
    }
  Planes p(3, 3);
  const auto h = Header(3, 3, 24);
  // Chroma rows are 2 long, because the odd width of 3 rounds up to 2 blocks.
  Rgb24_2_yuv420(p.y.data(), p.u.data(), p.v.data(), 3, 2, 2, &h, bits.data());
  EXPECT_EQ((std::vector<uint8_t>{81, 144, 40, 235, 16, 81, 144, 40, 235}), p.y);
  // Block (0,0) holds red, green, white and black: -38 - 75 + 0 + 0 = -113, and (-113 + 512) >> 2
  // = 99. Block (0,1) holds blue and red: 111 - 38 = 73, and (73 + 256) >> 1 = 164. Block (1,0)
  // holds green and blue: 36 gives 146. Block (1,1) is white alone: 0 + 128.
  EXPECT_EQ((std::vector<uint8_t>{99, 164, 146, 128}), p.u);
  // The same sums, using termV. For example, block (0,1) gives -19 + 111 = 92, and (92 + 256) >> 1
  // = 174. Block (1,1) gives 0 + 128.
  EXPECT_EQ((std::vector<uint8_t>{132, 174, 71, 128}), p.v);
}

TEST(RgbToYuv420, OrientationOddEdgesAndAlphaOrderInEveryLayout) {
  // Odd widths and heights in each combination, one-pixel and tall shapes, and even sizes that
  // need no clipping.
  const Grid grids[] = {{3, 3}, {5, 5}, {1, 1}, {2, 2}, {5, 2}, {2, 5}, {6, 3}, {4, 7}};
  for (const ToYuv& conv : ToYuvRoutines()) {
    for (const Grid& g : grids) {
      SCOPED_TRACE(conv.name + " " + std::to_string(g.w) + "x" + std::to_string(g.h));
      // Exact sizes: a 5-wide 24-bit picture has rows of 16 bytes.
      const std::vector<uint8_t> bits = Bitmap(g, conv.bpp, conv.bottomUp);
      Planes got(g.w, g.h);
      const auto h = Header(g.w, g.h, conv.bpp * 8);
      conv.run(got, h, bits.data());
      // The expected planes come from the colour table, not from the routine's formulas. This test
      // pins layout, while the table test pins values.
      const Planes want = Expected(g);
      EXPECT_EQ(want.y, got.y);
      EXPECT_EQ(want.u, got.u);
      EXPECT_EQ(want.v, got.v);
      if (conv.alpha) {
        EXPECT_EQ(want.a, got.a);
      }
    }
  }
}

TEST(RgbToYuv420, AlphaOrdersGiveUpsideDownPlanes) {
  const Grid g{4, 4};
  // One top-down 4x4 buffer is read with both orders. Order 1 must give the same rows in reverse,
  // for luma and alpha alike.
  const std::vector<uint8_t> bits = Bitmap(g, 4, false);
  Planes down(4, 4), up(4, 4);
  const auto h = Header(4, 4, 32);
  Rgb32_2_yuv420A(down.y.data(), down.u.data(), down.v.data(), down.a.data(), 4, 2, 2, &h,
                  bits.data(), 0);
  Rgb32_2_yuv420A(up.y.data(), up.u.data(), up.v.data(), up.a.data(), 4, 2, 2, &h, bits.data(),
                  1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(down.y[r * 4 + c], up.y[(3 - r) * 4 + c]);
      EXPECT_EQ(down.a[r * 4 + c], up.a[(3 - r) * 4 + c]);
    }
}

TEST(Yuv420ToRgb, ColourTableBackThroughEveryLayout) {
  struct Case {
    const char* name;
    int y, u, v;
    Rgb want;
  };
  std::vector<Case> cases;
  // Each colour's table YUV must come back as its back value. For example, red's 81, 90, 239 gives
  // 252, 0, 0.
  for (const Colour& c : kColours) cases.push_back({c.name, c.y, c.u, c.v, c.back});
  // Y 236 with neutral chroma: 9536*236 + 13074*128 - 1826095 = 2097873. That shifts to 256, so it
  // must clamp to 255 in all three channels.
  cases.push_back({"Y 236", 236, 128, 128, {255, 255, 255}});
  for (const ToRgb& conv : kToRgb) {
    for (const Case& c : cases) {
      SCOPED_TRACE(conv.name + " " + c.name);
      Planes p(2, 2);
      std::fill(p.y.begin(), p.y.end(), uint8_t(c.y));
      p.u[0] = uint8_t(c.u);
      p.v[0] = uint8_t(c.v);
      const int bpp = conv.bitCount / 8;
      const size_t rowBytes = RowBytes(2, conv.bitCount);
      // Prefilled with 0x5A so untouched bytes can be told apart. Only the three colour bytes are
      // checked here; the fourth byte is left to the layout test.
      std::vector<uint8_t> bits(rowBytes * 2, 0x5A);
      auto h = Header(2, 2, conv.bitCount);
      // A 2x2 picture has one chroma sample, so both chroma row lengths are 1.
      conv.run(&h, bits.data(), p.y.data(), p.u.data(), p.v.data(), 2, 1, 1);
      for (size_t r = 0; r < 2; ++r)
        for (size_t k = 0; k < 2; ++k) {
          const uint8_t* px = bits.data() + r * rowBytes + k * size_t(bpp);
          EXPECT_EQ(c.want.b, px[0]);
          EXPECT_EQ(c.want.g, px[1]);
          EXPECT_EQ(c.want.r, px[2]);
        }
    }
  }
}

TEST(Yuv420ToRgb, OrientationOddEdgesAndFourthByte) {
  // Small odd sizes plus 517, a long odd width, each with a half block at the right edge.
  const int sizes[][2] = {{3, 3}, {5, 5}, {1, 1}, {5, 2}, {2, 5}, {6, 3}, {517, 3}};
  for (const ToRgb& conv : kToRgb) {
    for (const auto& s : sizes) {
      const int w = s[0], hgt = s[1];
      SCOPED_TRACE(conv.name + " " + std::to_string(w) + "x" + std::to_string(hgt));
      const Planes p = DistinctPlanes(w, hgt);
      const size_t rowBytes = RowBytes(w, conv.bitCount);
      const int bpp = conv.bitCount / 8;
      std::vector<uint8_t> bits(rowBytes * hgt, 0x5A);
      auto h = Header(w, hgt, conv.bitCount);
      conv.run(&h, bits.data(), p.y.data(), p.u.data(), p.v.data(), w, p.cw, p.cw);
      for (int r = 0; r < hgt; ++r) {
        // For the bottom-up layouts, picture row r is found at memory row h-1-r.
        const uint8_t* row = bits.data() + (conv.bottomUp ? hgt - 1 - r : r) * rowBytes;
        for (int c = 0; c < w; ++c) {
          // Each pixel takes the chroma sample of its 2x2 block at (r/2, c/2). At an odd edge,
          // that is the half block's sample.
          const Rgb want = FromYuv(p.y[r * w + c], p.u[(r / 2) * p.cw + c / 2],
                                   p.v[(r / 2) * p.cw + c / 2]);
          const uint8_t* px = row + c * bpp;
          // ASSERT ends the whole test at the first wrong pixel, which keeps the report short.
          ASSERT_EQ(want.b, px[0]) << "row " << r << " column " << c;
          ASSERT_EQ(want.g, px[1]);
          ASSERT_EQ(want.r, px[2]);
          if (conv.fourth == ToRgb::kKeep) {
            EXPECT_EQ(0x5A, px[3]);
          } else if (conv.fourth == ToRgb::kOpaque) {
            EXPECT_EQ(255, px[3]);
          }
        }
        // Row padding is not part of the picture.
        for (size_t k = size_t(w) * bpp; k < rowBytes; ++k) EXPECT_EQ(0x5A, row[k]);
      }
    }
  }
}

TEST(RgbPixelFormulas, TenBitTableRoundsToNearest) {
  struct Case {
    Rgb rgb;
    int y, u, v;
    Rgb back;
  };
  // These values differ from the main table (green u is 54, not 53; blue y is 41, not 40), so the
  // single-pixel routines compute differently. Red's y is (263*255 + 16896) >> 10 = 83961 >> 10 =
  // 81.
  const Case cases[] = {
      {{0, 0, 0}, 16, 128, 128, {0, 0, 0}},
      {{255, 255, 255}, 235, 128, 128, {255, 255, 255}},
      {{255, 0, 0}, 81, 90, 240, {254, 0, 0}},
      {{0, 255, 0}, 144, 54, 34, {0, 254, 0}},
      {{0, 0, 255}, 41, 240, 110, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    int y, u, v, r, g, b;
    PixelRGB_2_YUV(c.rgb.r, c.rgb.g, c.rgb.b, &y, &u, &v);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.u, u);
    EXPECT_EQ(c.v, v);
    // Converts back from the table's YUV rather than the values just computed, so an error in one
    // direction cannot mask one in the other. Red's 81, 90, 240 gives (1192*81 + 1634*240 -
    // 227712) >> 10 = 254.
    PixelYUV_2_RGB(c.y, c.u, c.v, &r, &g, &b);
    EXPECT_EQ(c.back.r, r);
    EXPECT_EQ(c.back.g, g);
    EXPECT_EQ(c.back.b, b);
  }
}

TEST(RgbSimpleConversions, FiveByFiveLeavesLastRowAndColumnUntouched) {
  const Grid g{5, 5};
  // A bottom-up 24-bit 5x5 bitmap with rows of 16 bytes.
  const std::vector<uint8_t> bits = Bitmap(g, 3, true);
  const auto h = Header(5, 5, 24);
  Planes p(5, 5);
  // 0xEE marks bytes the routine must leave alone.
  std::fill(p.y.begin(), p.y.end(), uint8_t(0xEE));
  std::fill(p.u.begin(), p.u.end(), uint8_t(0xEE));
  std::fill(p.v.begin(), p.v.end(), uint8_t(0xEE));
  // Chroma rows of 3 leave room for the odd column's half block, which the Simple routine is
  // expected not to fill.
  Rgb24_2_yuv420Simple(p.y.data(), p.u.data(), p.v.data(), 5, 3, 3, &h, bits.data());
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      // Only the even 4x4 part is converted, so row 4 and column 4 must keep 0xEE.
      if (r == 4 || c == 4) {
        EXPECT_EQ(0xEE, p.y[r * 5 + c]);
        continue;
      }
      const Rgb& px = kColours[g.At(r, c)].rgb;
      int y, u, v;
      PixelRGB_2_YUV(px.r, px.g, px.b, &y, &u, &v);
      EXPECT_EQ(y, p.y[r * 5 + c]) << r << "," << c;
    }
  for (int br = 0; br < 3; ++br)
    for (int bc = 0; bc < 3; ++bc) {
      if (br == 2 || bc == 2) {
        EXPECT_EQ(0xEE, p.u[br * 3 + bc]);
        EXPECT_EQ(0xEE, p.v[br * 3 + bc]);
        continue;
      }
      int su = 0, sv = 0;
      for (int r = 2 * br; r < 2 * br + 2; ++r)
        for (int c = 2 * bc; c < 2 * bc + 2; ++c) {
          const Rgb& px = kColours[g.At(r, c)].rgb;
          int y, u, v;
          PixelRGB_2_YUV(px.r, px.g, px.b, &y, &u, &v);
          su += u;
          sv += v;
        }
      // Expected as the floored mean of the four pixels' own PixelRGB_2_YUV chroma, not of the raw
      // terms that the main conversions average.
      EXPECT_EQ(su >> 2, p.u[br * 3 + bc]);
      EXPECT_EQ(sv >> 2, p.v[br * 3 + bc]);
    }

  // Back: every pixel of a block takes the block's chroma; the last row and
  // column of the bitmap stay as they were.
  const Planes src = DistinctPlanes(5, 5);
  auto h2 = Header(5, 5, 24);
  // Five rows of 15 pixel bytes, each padded to 16.
  std::vector<uint8_t> out(16 * 5, 0x5A);
  Yuv420_2_rgb24Simple(&h2, out.data(), src.y.data(), src.u.data(), src.v.data(), 5, 3, 3);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      // (4 - r) reads picture row r from the bottom-up buffer.
      const uint8_t* px = out.data() + (4 - r) * 16 + c * 3;
      if (r == 4 || c == 4) {
        EXPECT_EQ(0x5A, px[0]);
        EXPECT_EQ(0x5A, px[2]);
        continue;
      }
      int rr, gg, bb;
      // Each pixel of a converted block must match PixelYUV_2_RGB with its block's chroma.
      PixelYUV_2_RGB(src.y[r * 5 + c], src.u[(r / 2) * 3 + c / 2], src.v[(r / 2) * 3 + c / 2],
                     &rr, &gg, &bb);
      EXPECT_EQ(bb, px[0]);
      EXPECT_EQ(gg, px[1]);
      EXPECT_EQ(rr, px[2]);
    }
}

// Calls that must be refused; each gets guarded buffers big enough for a
// 4x4 picture and must leave every byte as it was.
TEST(ColourConversionRefusals, WriteNothingAndReadNothingOutside) {
  struct Case {
    const char* name;
    std::function<void(uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* a)> call;
  };
  auto hdr = [](int w, int h, int bits) { return Header(w, h, bits); };
  // Each case passes one bad argument: a header of the wrong bit count, no header, a zero or
  // negative size, a null buffer or a negative pitch. Refused calls to Ex must also return 0.
  const Case cases[] = {
      {"rgb24 with a 32-bit header",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 4, 32);
         Yuv420_2_rgb24(&h, bits, y, u, v, 4, 2, 2);
       }},
      {"rgb32 with a 24-bit header",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 4, 24);
         Yuv420_2_rgb32(&h, bits, y, u, v, 4, 2, 2);
       }},
      {"Argb with a 24-bit header",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 4, 24);
         Yuv420_2_Argb(&h, bits, y, u, v, 4, 2, 2);
       }},
      {"rgb24 with no header",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         Yuv420_2_rgb24(nullptr, bits, y, u, v, 4, 2, 2);
       }},
      {"rgb24 of height 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 0, 24);
         Yuv420_2_rgb24(&h, bits, y, u, v, 4, 2, 2);
       }},
      {"rgb24 of negative height",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         // A negative height is refused here, whereas Rgb32_2_yuv420_Ex takes one as bottom-up.
         auto h = hdr(4, -4, 24);
         Yuv420_2_rgb24(&h, bits, y, u, v, 4, 2, 2);
       }},
      {"rgb32 of width 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(0, 4, 32);
         Yuv420_2_rgb32(&h, bits, y, u, v, 4, 2, 2);
       }},
      {"rgb24 simple of height 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 0, 24);
         Yuv420_2_rgb24Simple(&h, bits, y, u, v, 4, 2, 2);
       }},
      {"Rgb24_2_yuv420 with a 32-bit header",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 4, 32);
         Rgb24_2_yuv420(y, u, v, 4, 2, 2, &h, bits);
       }},
      {"Rgb24_2_yuv420 of height 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 0, 24);
         Rgb24_2_yuv420(y, u, v, 4, 2, 2, &h, bits);
       }},
      {"Rgb32_2_yuv420 of width 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(0, 4, 32);
         Rgb32_2_yuv420(y, u, v, 4, 2, 2, &h, bits);
       }},
      {"Argb_2_yuv420 with no bits",
       [&](uint8_t*, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 4, 32);
         // The bitmap buffer goes unused but is still checked, along with the planes, so nothing
         // may be written when the bits are null.
         Argb_2_yuv420(y, u, v, 4, 2, 2, &h, nullptr);
       }},
      {"Rgb24_2_yuv420Simple with a 32-bit header",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 4, 32);
         Rgb24_2_yuv420Simple(y, u, v, 4, 2, 2, &h, bits);
       }},
      {"Rgb32_2_yuv420_Ex of height 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         EXPECT_EQ(0, Rgb32_2_yuv420_Ex(y, u, v, 4, 2, 2, bits, 4, 0, 16));
       }},
      {"Rgb32_2_yuv420_Ex of width 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         EXPECT_EQ(0, Rgb32_2_yuv420_Ex(y, u, v, 4, 2, 2, bits, 0, 4, 16));
       }},
      {"Rgb32_2_yuv420_Ex with a negative pitch",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         EXPECT_EQ(0, Rgb32_2_yuv420_Ex(y, u, v, 4, 2, 2, bits, 4, 4, -16));
       }},
      {"Rgb32_2_yuv420A without an alpha plane",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t*) {
         auto h = hdr(4, 4, 32);
         Rgb32_2_yuv420A(y, u, v, nullptr, 4, 2, 2, &h, bits, 0);
       }},
      {"Rgb32_2_yuv420A_R of height 0",
       [&](uint8_t* bits, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* a) {
         auto h = hdr(4, 0, 32);
         Rgb32_2_yuv420A_R(y, u, v, a, 4, 2, 2, &h, bits);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized for a 4x4 picture: 64 bitmap bytes at 32 bits, 16 bytes each for luma and alpha, and 4
    // bytes per 2x2 chroma plane.
    Guarded bits(64), y(16), u(4), v(4), a(16);
    c.call(bits.data(), y.data(), u.data(), v.data(), a.data());
    EXPECT_TRUE(bits.Untouched());
    EXPECT_TRUE(y.Untouched());
    EXPECT_TRUE(u.Untouched());
    EXPECT_TRUE(v.Untouched());
    EXPECT_TRUE(a.Untouched());
  }
}
