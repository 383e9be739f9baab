// Watermark blending: the formulas on small pictures, clipping against a
// plain per-pixel model, the processor's placements, and ffmpeg's overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "AVEffect.h"
#include "AudioCompare.h"
#include "FakeDecoders.h"
#include "WatermarkSupport.h"

namespace {

using wmtest::Bitmap;
using wmtest::Box;
using wmtest::ChangedLuma;
using wmtest::Picture;

// ---- The two blends on known values -------------------------------------

struct BlendCase {
  const char* name;
  // Frame and watermark are uniform pictures; each passes its U value for V too, so one expected
  // chroma value covers both planes.
  uint8_t frameY, frameU, wmY, wmU, alpha;
  // Percent, taken as 0 or 100 when outside that range, as the last two cases show.
  int opacity;
  int rectY, rectU;     // rectangle blend: one division
  int alignedY;         // aligned blend: two truncating divisions
};

TEST(WatermarkBlend, KnownValues) {
  const BlendCase cases[] = {
      {"opaque replaces", 200, 128, 100, 60, 255, 100, 100, 60, 100},
      {"opacity 0 keeps", 200, 128, 100, 60, 255, 0, 200, 128, 200},
      {"alpha 0 keeps", 200, 128, 100, 60, 0, 100, 200, 128, 200},
      // α = 50 × 255 / 100 = 127: (200·128 + 127·100) / 255 = 150;
      // 128·200/255 + 127·100/255 = 100 + 49.
      {"half", 200, 128, 100, 60, 255, 50, 150, 94, 149},
      // α = 100 × 128 / 100 = 128: (200·127 + 128·100) / 255 = 149, chroma
      // (128·127 + 128·60) / 255 = 93;
      // 127·200/255 + 128·100/255 = 99 + 50.
      {"half alpha", 200, 128, 100, 60, 128, 100, 149, 93, 149},
      // α = 30 × 200 / 100 = 60: (16·195 + 60·235) / 255 = 67; 12 + 55.
      {"thirty percent", 16, 240, 235, 16, 200, 30, 67, 187, 67},
      // Opacities beyond 0..100 are taken as their bound.
      {"opacity above 100", 200, 128, 100, 60, 255, 250, 100, 60, 100},
      {"negative opacity", 200, 128, 100, 60, 255, -40, 200, 128, 200},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A 4 × 4 watermark with an alpha plane, every sample set to the case's values.
    Picture wm(4, 4, true, c.wmY, c.wmU, c.wmU, c.alpha);
    Picture rect(8, 8, false, c.frameY, c.frameU, c.frameU);
    // Placed at (2, 2) with size 4 × 4 from watermark (0, 0): frame luma 2..5 changes, so columns
    // 1 and 6 must keep the frame's value; u(1, 1) and v(2, 2) are the chroma under luma (2, 2)
    // and (4, 4).
    AddWaterMarkEx(rect.F(), wm.F(), 2, 2, 4, 4, 0, 0, c.opacity);
    EXPECT_EQ(rect.y(2, 2), c.rectY);
    EXPECT_EQ(rect.y(5, 5), c.rectY);
    EXPECT_EQ(rect.u(1, 1), c.rectU);
    EXPECT_EQ(rect.v(2, 2), c.rectU);
    EXPECT_EQ(rect.y(1, 2), c.frameY);
    EXPECT_EQ(rect.y(6, 2), c.frameY);

    // One row taller than the watermark, so frame row 3, where the undrawn last watermark row
    // would land, is still inside the frame.
    Picture aligned(4, 5, false, c.frameY, c.frameU, c.frameU);
    // No rectangle and alignment 1: the corner goes to (0, 0).
    AddWaterMark(aligned.F(), wm.F(), nullptr, c.opacity, 1);
    EXPECT_EQ(aligned.y(0, 0), c.alignedY);
    EXPECT_EQ(aligned.y(3, 2), c.alignedY);
    // The aligned blend keeps the single division for chroma, so the rectangle's expected chroma
    // applies.
    EXPECT_EQ(aligned.u(1, 1), c.rectU);
    EXPECT_EQ(aligned.y(0, 3), c.frameY) << "the watermark's last row is not drawn";
  }
}

// Luma (1, 1) takes watermark (0, 0), but only even frame rows and columns carry chroma, so chroma
// 1..2 is written and chroma row and column 0 stay 128.
TEST(WatermarkBlend, ChromaOnlyAtEvenRowsAndColumns) {
  Picture wm(5, 5, true, 235, 40, 200, 255);
  Picture f(10, 10, false);
  // From (1, 1): luma rows and columns 1..5; chroma where they are even.
  AddWaterMarkEx(f.F(), wm.F(), 1, 1, 5, 5, 0, 0, 100);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      const bool covered = r >= 1 && c >= 1 && r <= 2 && c <= 2;  // luma 2 and 4
      EXPECT_EQ(f.u(c, r), covered ? 40 : 128) << c << "," << r;
      EXPECT_EQ(f.v(c, r), covered ? 200 : 128) << c << "," << r;
    }
  // Luma changes over the whole 5 × 5 area; the box's corners are both inclusive.
  EXPECT_EQ(ChangedLuma(f.F(), 16), (Box{1, 1, 5, 5}));
}

TEST(WatermarkBlend, RectanglePastLeftAndTopSkipsThatPart) {
  Picture wm(6, 6, true);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) wm.y(c, r) = uint8_t(20 + c + 10 * r);
  Picture f(8, 8, false, 240);
  AddWaterMarkEx(f.F(), wm.F(), -2, -3, 6, 6, 0, 0, 100);
  // Frame (0, 0) shows watermark (2, 3); 4 columns and 3 rows remain.
  EXPECT_EQ(f.y(0, 0), 20 + 2 + 30);
  EXPECT_EQ(f.y(3, 2), 20 + 5 + 50);
  // Frame columns 0..3 and rows 0..2: -2 + 6 = 4 and -3 + 6 = 3 are the first columns and rows
  // left out.
  EXPECT_EQ(ChangedLuma(f.F(), 240), (Box{0, 0, 3, 2}));

  Picture g(8, 8, false, 240);
  // Right and bottom exclusive: -2..4 and -3..3 are the same 6 × 6 area as the rectangle blend
  // above.
  const tagRECT r{-2, -3, 4, 3};
  AddWaterMark(g.F(), wm.F(), &r, 100, 0);
  // Given a rectangle, the aligned function draws luma exactly as the rectangle blend does, bottom
  // row included.
  EXPECT_EQ(g.Y, f.Y);
}

TEST(WatermarkBlend, PlacementsThatCoverNothing) {
  struct Case {
    const char* name;
    int x, y, w, h, sx, sy;
  };
  // Each case lies wholly outside the frame or the watermark, has an empty size, or starts at a
  // negative source offset; INT_MIN + INT_MAX is -1, still left of the frame, and the last case
  // puts every value at INT_MAX.
  const Case cases[] = {
      {"right of the frame", 8, 0, 4, 4, 0, 0},         {"below the frame", 0, 8, 4, 4, 0, 0},
      {"left of the frame", -6, 0, 6, 6, 0, 0},         {"above the frame", 0, -7, 6, 6, 0, 0},
      {"past the watermark", 0, 0, 4, 4, 6, 0},         {"below the watermark", 0, 0, 4, 4, 0, 6},
      {"zero width", 2, 2, 0, 4, 0, 0},                 {"negative height", 2, 2, 4, -5, 0, 0},
      {"negative source", 2, 2, 4, 4, -1, 0},           {"far left", INT_MIN, 0, INT_MAX, 4, 0, 0},
      {"far right", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0},
  };
  Picture wm(6, 6, true, 235);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture f(8, 8, false);
    AddWaterMarkEx(f.F(), wm.F(), c.x, c.y, c.w, c.h, c.sx, c.sy, 100);
    EXPECT_EQ(ChangedLuma(f.F(), 16), Box{});
  }
  // Right before left, bottom above top, both at once, and a span from INT_MIN to INT_MAX.
  const tagRECT rects[] = {{5, 5, 2, 7}, {5, 5, 7, 2}, {4, 4, 3, 3}, {INT_MIN, 0, INT_MAX, 8}};
  for (const tagRECT& r : rects) {
    Picture f(8, 8, false);
    AddWaterMark(f.F(), wm.F(), &r, 100, 0);
    EXPECT_EQ(ChangedLuma(f.F(), 16), Box{}) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // Without an alpha plane there is nothing to blend by.
  Picture plain(6, 6, false, 235);
  Picture f(8, 8, false);
  // Width and height -1 ask for the whole frame; the call still changes nothing.
  AddWaterMarkEx(f.F(), plain.F(), 0, 0, -1, -1, 0, 0, 100);
  AddWaterMark(f.F(), plain.F(), nullptr, 100, 0);
  EXPECT_EQ(ChangedLuma(f.F(), 16), Box{});
}

TEST(WatermarkBlend, AlignmentsPlaceTheCorner) {
  // 20 × 16 frame, 6 × 4 watermark: free space 14 × 12.
  struct Case {
    int align, x, y;
  };
  // 1..9 read the 3 × 3 grid row by row from the top left, 0 and 5 centre at half the free space
  // (7, 6), and 10 and -1 fall back to the top left.
  const Case cases[] = {{0, 7, 6},  {1, 0, 0},  {2, 7, 0},  {3, 14, 0}, {4, 0, 6},  {5, 7, 6},
                        {6, 14, 6}, {7, 0, 12}, {8, 7, 12}, {9, 14, 12}, {10, 0, 0}, {-1, 0, 0}};
  Picture wm(6, 4, true, 235);
  for (const Case& c : cases) {
    Picture f(20, 16, false);
    AddWaterMark(f.F(), wm.F(), nullptr, 100, c.align);
    // Three of the four rows: the last one is not drawn.
    EXPECT_EQ(ChangedLuma(f.F(), 16), (Box{c.x, c.y, c.x + 5, c.y + 2})) << "alignment " << c.align;
  }
}

// ---- Clipping against a plain model -------------------------------------

int Bounded(int v) { return std::min(std::max(v, 0), 100); }

// The rectangle blend, pixel by pixel over the whole frame.
void ModelRect(Picture& f, Picture& wm, int x, int y, int w, int h, int sx, int sy, int op) {
  // A negative source offset draws nothing, whatever the rest of the placement.
  if (sx < 0 || sy < 0) return;
  // -1 stands for the frame's size; 0 or any other negative size makes the test below skip every
  // pixel.
  if (w == -1) w = f.W();
  if (h == -1) h = f.H();
  op = Bounded(op);
  for (int dy = 0; dy < f.H(); ++dy)
    for (int dx = 0; dx < f.W(); ++dx) {
      // Only frame pixels inside the requested rectangle, which clips it to the frame.
      if (dx < x || dx >= x + w || dy < y || dy >= y + h) continue;
      const int wx = sx + dx - x, wy = sy + dy - y;
      // Only where the offset still falls inside the watermark; wx and wy are never negative here,
      // since sx, sy and dx - x, dy - y are not.
      if (wx >= wm.W() || wy >= wm.H()) continue;
      // Effective alpha, truncated: opacity 50 and alpha 255 give 127.
      const int a = op * wm.a(wx, wy) / 100;
      // One division of the summed terms: frame 200, watermark 100 and a = 127 give (25600 +
      // 12700) / 255 = 150.
      f.y(dx, dy) = uint8_t((f.y(dx, dy) * (255 - a) + a * wm.y(wx, wy)) / 255);
      // Chroma only at even frame x and y, read from watermark chroma wx / 2, wy / 2 even when wx
      // or wy is odd.
      if (dx % 2 || dy % 2) continue;
      f.u(dx / 2, dy / 2) = uint8_t((f.u(dx / 2, dy / 2) * (255 - a) + a * wm.u(wx / 2, wy / 2)) / 255);
      f.v(dx / 2, dy / 2) = uint8_t((f.v(dx / 2, dy / 2) * (255 - a) + a * wm.v(wx / 2, wy / 2)) / 255);
    }
}

// The aligned blend: every watermark sample but the last row, where it
// lands inside the frame.
void ModelAligned(Picture& f, Picture& wm, int op, int x, int y) {
  op = Bounded(op);
  // r + 1 < H leaves the watermark's last row out.
  for (int r = 0; r + 1 < wm.H(); ++r)
    for (int c = 0; c < wm.W(); ++c) {
      const int dx = x + c, dy = y + r;
      if (dx < 0 || dy < 0 || dx >= f.W() || dy >= f.H()) continue;
      const int a = op * wm.a(c, r) / 100;
      // Two truncated divisions: 128·200 / 255 + 127·100 / 255 = 100 + 49 = 149, one below the
      // rectangle blend's 150.
      f.y(dx, dy) = uint8_t((255 - a) * f.y(dx, dy) / 255 + a * wm.y(c, r) / 255);
      // The chroma row counts from the corner's row rounded up to even: y = 3 gives (3 + 1) / 2 =
      // 2, so watermark row 0 lands on chroma row 2, under luma row 4.
      const int cr = (y + 1) / 2 + r / 2;
      // Only even watermark rows and columns carry chroma; the column is dx / 2 with no such
      // rounding.
      if (r % 2 || c % 2 || cr < 0 || cr >= Picture::Ch(f.H())) continue;
      f.u(dx / 2, cr) = uint8_t((f.u(dx / 2, cr) * (255 - a) + a * wm.u(c / 2, r / 2)) / 255);
      f.v(dx / 2, cr) = uint8_t((f.v(dx / 2, cr) * (255 - a) + a * wm.v(c / 2, r / 2)) / 255);
    }
}

void Randomise(Picture& p, std::mt19937& rng) {
  // The low byte of each draw fills every plane, alpha included, so all 0..255 alphas occur.
  for (auto* plane : {&p.Y, &p.U, &p.V, &p.A})
    for (uint8_t& b : *plane) b = uint8_t(rng());
}

TEST(WatermarkBlend, RectangleBlendMatchesModelAnywhere) {
  std::mt19937 rng(19);
  for (int i = 0; i < 3000; ++i) {
    // Frames 1..13 and watermarks 1..15 on a side, odd sizes among them.
    const int fw = 1 + int(rng() % 13), fh = 1 + int(rng() % 13), ww = 1 + int(rng() % 15), wh = 1 + int(rng() % 15);
    Picture f(fw, fh, false), wm(ww, wh, true);
    Randomise(f, rng);
    Randomise(wm, rng);
    Picture expect(f);
    // Origins -20..20 and sizes -2..20, so -1 (the whole frame) and empty sizes occur.
    const int x = int(rng() % 41) - 20, y = int(rng() % 41) - 20, w = int(rng() % 23) - 2, h = int(rng() % 23) - 2;
    // Source offsets -1..5 and opacities -10..110 reach past both ends of the clamp.
    const int sx = int(rng() % 7) - 1, sy = int(rng() % 7) - 1, op = int(rng() % 121) - 10;
    ModelRect(expect, wm, x, y, w, h, sx, sy, op);
    AddWaterMarkEx(f.F(), wm.F(), x, y, w, h, sx, sy, op);
    // Stops at the first mismatch and prints the placement needed to reproduce it.
    ASSERT_TRUE(f.Y == expect.Y && f.U == expect.U && f.V == expect.V)
        << fw << "x" << fh << " wm " << ww << "x" << wh << " at " << x << "," << y << " " << w << "x" << h << " from "
        << sx << "," << sy;
  }
}

TEST(WatermarkBlend, AlignedBlendClipsToTheFrame) {
  std::mt19937 rng(110);
  for (int i = 0; i < 3000; ++i) {
    // Watermarks larger than the frame too, as after a smaller crop.
    const int fw = 1 + int(rng() % 12), fh = 1 + int(rng() % 12), ww = 1 + int(rng() % 20), wh = 1 + int(rng() % 20);
    // -1..10: both values outside 0..9 fall back to the top left.
    const int align = int(rng() % 12) - 1;
    Picture f(fw, fh, false), wm(ww, wh, true);
    Randomise(f, rng);
    Randomise(wm, rng);
    Picture expect(f);
    const int freeX = fw - ww, freeY = fh - wh;
    // Grid column and row, then 0, half or all of the free space; a watermark larger than the
    // frame makes the free space negative, so a 9-wide watermark centred in a 5-wide frame starts
    // at -4 / 2 = -2.
    const int col = align == 0 || align == 5 ? 1 : (align >= 1 && align <= 9 ? (align - 1) % 3 : 0);
    const int row = align == 0 || align == 5 ? 1 : (align >= 1 && align <= 9 ? (align - 1) / 3 : 0);
    const int x = col == 0 ? 0 : (col == 1 ? freeX / 2 : freeX), y = row == 0 ? 0 : (row == 1 ? freeY / 2 : freeY);
    // Opacity 100, as in the call below.
    ModelAligned(expect, wm, 100, x, y);
    AddWaterMark(f.F(), wm.F(), nullptr, 100, align);
    ASSERT_TRUE(f.Y == expect.Y && f.U == expect.U && f.V == expect.V)
        << fw << "x" << fh << " wm " << ww << "x" << wh << " alignment " << align;
  }
}

// ---- Through the processor ----------------------------------------------

// Uniform pictures of luma 100.
void PaintFlat(MEDIA_FRAME* f, int) {
  YUVImage& img = f->video.image;
  memset(img.pY, 100, size_t(img.nPitchY) * img.nHeight);
  // Chroma planes hold (height + 1) / 2 rows, so an odd height keeps its last chroma row.
  memset(img.pU, 128, size_t(img.nPitchU) * ((img.nHeight + 1) / 2));
  memset(img.pV, 128, size_t(img.nPitchV) * ((img.nHeight + 1) / 2));
}

// Opaque white: luma 235 after the conversion.
Bitmap White(int w, int h) {
  Bitmap b(w, h, 32);
  b.Fill(255, 255, 255, 255);
  return b;
}

// A processor over a fake source of flat luma-100 pictures; Drawn gives the box whose luma differs
// from 100 in the processor's next picture.
struct Processor {
  explicit Processor(int w = 720, int h = 576) : source(w, h, 25, -1, {}, PaintFlat) {
    p = PCVideoInit(&source, nullptr, -1, false);
  }
  // Runs before the members are destroyed, so the processor is released while its source still
  // exists.
  ~Processor() { PCVideoRelease(p); }
  Box Drawn() {
    MEDIA_FRAME* f = p->GetFrame();
    // No picture counts as nothing drawn.
    return f ? ChangedLuma(f, 100) : Box{};
  }
  avtest::FakeVideo source;
  VideoDecoder* p;
};

TEST(WatermarkPlacement, UserWatermarkCoversItsFractions) {
  Processor proc;
  Bitmap wm = White(64, 32);
  const tagFRECT place{0.1f, 0.1f, 0.4f, 0.3f};
  PCSetUserWatermarkImage(proc.p, wm.Info(), wm.Bits(), &place, 100, 0);
  // Of 720 × 576, 0.1 is 72 and 57.6 (the box starts at row 58); 288 and 172.8 for right and
  // bottom lie past the last drawn column and row.
  EXPECT_EQ(proc.Drawn(), (Box{72, 58, 287, 172}));
  // Opacity 100 over opaque white: luma 235 at (100, 100), inside the box.
  EXPECT_EQ(proc.p->GetFrame()->video.image.pY[100 * 720 + 100], 235);

  // The all-ones pointers move the picture it has (same size), or resample
  // it for another size; no bitmap is read.
  auto* keep = reinterpret_cast<tagBITMAPINFO*>(~uintptr_t(0));
  auto* keepBits = reinterpret_cast<uint8_t*>(~uintptr_t(0));
  const tagFRECT moved{0.5f, 0.5f, 0.8f, 0.7f};
  PCSetUserWatermarkImage(proc.p, keep, keepBits, &moved, 100, 0);
  EXPECT_EQ(proc.Drawn(), (Box{360, 288, 575, 402}));
  const tagFRECT larger{0.0f, 0.0f, 0.5f, 0.5f};
  PCSetUserWatermarkImage(proc.p, keep, wm.Bits(), &larger, 100, 0);
  // Half the frame, 360 × 288, so the kept picture is resampled.
  EXPECT_EQ(proc.Drawn(), (Box{0, 0, 359, 287}));
  // Opacity alone.
  PCSetUserWatermarkImage(proc.p, wm.Info(), keepBits, nullptr, 0, 0);
  EXPECT_EQ(proc.Drawn(), Box{});

  // Null removes it: the processor hands out its source's own picture again
  // only while nothing else is set, so look at the picture instead.
  PCSetUserWatermarkImage(proc.p, nullptr, nullptr, &place, 100, 0);
  EXPECT_EQ(proc.Drawn(), Box{});
}

TEST(WatermarkPlacement, RefusedWatermarksPrintTheirFormatAndDrawNothing) {
  using Setter = std::function<void(VideoDecoder*, tagBITMAPINFO*, uint8_t*)>;
  // narrow is 0.004 of 720, 2.88 pixels wide; it is refused with no message.
  const tagFRECT place{0.1f, 0.1f, 0.5f, 0.5f}, narrow{0.0f, 0.0f, 0.004f, 0.5f};
  const tagRECT rect{10, 10, 50, 50};
  const Setter user = [&](VideoDecoder* p, tagBITMAPINFO* b, uint8_t* bits) {
    PCSetUserWatermarkImage(p, b, bits, &place, 100, 0);
  };
  const Setter image = [&](VideoDecoder* p, tagBITMAPINFO* b, uint8_t*) {
    // Two setters each print their own refusal, so every image case expects its message twice.
    PCSetWatermarkImage(p, b, nullptr, &rect, 100);
    PCSetWatermarkImageAlign(p, b, nullptr, 3, 100);
  };
  struct Case {
    const char* name;
    int w, h, bits;
    bool null;
    Setter set;
    std::string message;
  };
  const std::string bits32 = "Watermark format error BitCount = 32.\r\n";
  const Case cases[] = {
      {"user: 3 pixels wide", 16, 16, 32, false,
       [&](VideoDecoder* p, tagBITMAPINFO* b, uint8_t* bits) { PCSetUserWatermarkImage(p, b, bits, &narrow, 100, 0); },
       ""},
      {"user: 24 bits", 16, 16, 24, false, user, "Watermark format error BitCount = 24.\r\n"},
      {"user: no width", 0, 16, 32, false, user, bits32},
      {"user: negative height", 16, -16, 32, false, user, bits32},
      {"image: null header", 16, 16, 32, true, image,
       "Watermark format error. lpbi = 0\r\nWatermark format error. lpbi = 0\r\n"},
      {"image: 8 bits", 16, 16, 8, false, image,
       "Watermark format error BitCount = 8.\r\nWatermark format error BitCount = 8.\r\n"},
      {"image: no height", 16, 0, 20, false, image,
       "Watermark format error BitCount = 20.\r\nWatermark format error BitCount = 20.\r\n"},
      {"image: negative width", -4, 16, 32, false, image, bits32 + bits32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Processor proc;
    Bitmap wm(c.w, c.h, c.bits);
    testing::internal::CaptureStdout();
    // The null case passes no header; each other case passes the header of its own bitmap.
    c.set(proc.p, c.null ? nullptr : wm.Info(), wm.Bits());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    // Nothing to do: the source's own picture.
    EXPECT_EQ(proc.p->GetFrame(), proc.source.GetFrame());
  }
}

TEST(WatermarkPlacement, ImageRectangleMovesWithTheCrop) {
  Processor proc;
  Bitmap wm = White(30, 20);
  const tagRECT place{200, 100, 260, 140};
  PCSetWatermarkImage(proc.p, wm.Info(), nullptr, &place, 100);
  // Right and bottom exclusive: 260 and 140 give 259 and 139.
  EXPECT_EQ(proc.Drawn(), (Box{200, 100, 259, 139}));
  const tagRECT crop{100, 50, 600, 500};
  PCSetCropRect(proc.p, &crop);
  const MEDIA_FRAME* f = proc.p->GetFrame();
  ASSERT_EQ(f->video.image.nWidth, 500);
  // The rectangle is in source coordinates, so a crop at (100, 50) moves it by that much in the
  // 500-wide picture.
  EXPECT_EQ(proc.Drawn(), (Box{100, 50, 159, 89}));

  // Each call returns the setting it replaces: 0 when first disabling, 1 when enabling again; a
  // null processor gives 0.
  EXPECT_EQ(PCDisableWatermark(proc.p, 1), 0);
  EXPECT_EQ(proc.Drawn(), Box{});
  EXPECT_EQ(PCDisableWatermark(proc.p, 0), 1);
  EXPECT_EQ(proc.Drawn(), (Box{100, 50, 159, 89}));
  EXPECT_EQ(PCDisableWatermark(nullptr, 0), 0);

  // Accepted and ignored.
  PCSetWatermarkSrcID(proc.p, &proc, L"clip", &place, 50);
  PCSetWatermarkSrcIDAlign(proc.p, &proc, L"clip", 9, 50);
  EXPECT_EQ(proc.Drawn(), (Box{100, 50, 159, 89}));
}

TEST(WatermarkPlacement, AlignedImageAtFourFifthsOfTheWidth) {
  Processor proc(200, 100);
  Bitmap wm = White(80, 20);
  PCSetWatermarkImageAlign(proc.p, wm.Info(), nullptr, 9, 100);
  // 160 × 40 (4/5 of 200, and 20 × 160 / 80), bottom right, last row not
  // drawn.
  EXPECT_EQ(proc.Drawn(), (Box{40, 60, 199, 98}));
  // A rectangle-less PCSetWatermarkImage keeps the stored alignment.
  PCSetWatermarkImage(proc.p, wm.Info(), nullptr, nullptr, 100);
  EXPECT_EQ(proc.Drawn(), (Box{40, 60, 199, 98}));
  PCSetWatermarkImageAlign(proc.p, wm.Info(), nullptr, 1, 100);
  EXPECT_EQ(proc.Drawn(), (Box{0, 0, 159, 38}));

  // A much smaller crop afterwards: the 160 × 40 watermark, made for
  // 200 × 100, is larger than the 50 × 30 picture and is clipped to it.
  struct Case {
    int align;
    Box drawn;
  };
  // 50 × 30 after the crop: alignment 9 puts the corner at row 30 - 40 = -10, so drawn rows end at
  // -10 + 38 = 28; alignments 1, 0 and 3 reach the bottom row.
  const Case cases[] = {{1, {0, 0, 49, 29}}, {0, {0, 0, 49, 29}}, {3, {0, 0, 49, 29}}, {9, {0, 0, 49, 28}}};
  const tagRECT whole{0, 0, 200, 100}, crop{10, 10, 60, 40};
  for (const Case& c : cases) {
    // The whole frame first, so each watermark is made for 200 × 100 before the crop.
    PCSetCropRect(proc.p, &whole);
    PCSetWatermarkImageAlign(proc.p, wm.Info(), nullptr, c.align, 100);
    PCSetCropRect(proc.p, &crop);
    const MEDIA_FRAME* f = proc.p->GetFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->video.image.nWidth, 50);
    EXPECT_EQ(proc.Drawn(), c.drawn) << "alignment " << c.align;
  }
}

// ---- Against ffmpeg's overlay --------------------------------------------

double LumaPsnrIn(const uint8_t* a, const uint8_t* b, int pitch, int x0, int y0, int w, int h, int* maxDiff) {
  double sum = 0;
  *maxDiff = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // Both buffers share one pitch.
      const int d = int(a[y * pitch + x]) - int(b[y * pitch + x]);
      *maxDiff = std::max(*maxDiff, std::abs(d));
      sum += double(d) * d;
    }
  // Identical areas give 99 dB rather than a division by zero; otherwise 10·log10(255² / mean
  // squared difference).
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / (double(w) * h)));
}

TEST(WatermarkAgainstFfmpeg, AlphaRampMatchesOverlay) {
  const std::string dir = mvtest::MakeTempDir("overlay");
  const std::string base = dir + "/base.yuv", bgra = dir + "/wm.bgra", yuva = dir + "/wm.yuva";
  const std::string ref = dir + "/ref.yuv";
  // A 160 × 90 test picture whose alpha rises left to right as 255·X/W.
  const std::string ramp = "testsrc2=s=160x90,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*X/W'";
  // One run writes the 320 × 240 base as yuv420p and the ramp as raw bgra.
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240", "-f", "lavfi", "-i", ramp, "-map", "0:v",
                            "-frames:v", "1", "-pix_fmt", "yuv420p", "-f", "rawvideo", base, "-map", "1:v", "-frames:v",
                            "1", "-pix_fmt", "bgra", "-f", "rawvideo", bgra}),
            0);
  // ffmpeg's own conversion of the watermark, blended by its overlay.
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "160x90", "-i", bgra, "-pix_fmt", "yuva420p",
                            "-f", "rawvideo", yuva}),
            0);
  // Overlay at (40, 30), where the rectangle below places the watermark.
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "320x240", "-i", base, "-f", "rawvideo",
                            "-pix_fmt", "yuva420p", "-s", "160x90", "-i", yuva, "-filter_complex",
                            "[0:v][1:v]overlay=40:30:format=yuv420", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                            "yuv420p", ref}),
            0);
  const std::vector<uint8_t> baseBytes = mvtest::ReadFile(base), bgraBytes = mvtest::ReadFile(bgra);
  const std::vector<uint8_t> yuvaBytes = mvtest::ReadFile(yuva), refBytes = mvtest::ReadFile(ref);
  const size_t lumaWm = 160 * 90, chromaWm = 80 * 45;
  // yuv420p holds 1.5 bytes per pixel, bgra 4, and yuva420p two full planes (Y, A) plus two
  // quarter ones.
  ASSERT_EQ(baseBytes.size(), 320u * 240 * 3 / 2);
  ASSERT_EQ(bgraBytes.size(), lumaWm * 4);
  ASSERT_EQ(yuvaBytes.size(), 2 * lumaWm + 2 * chromaWm);
  ASSERT_EQ(refBytes.size(), baseBytes.size());

  auto paint = [&](MEDIA_FRAME* f, int) {
    YUVImage& img = f->video.image;
    memcpy(img.pY, baseBytes.data(), 320 * 240);
    memcpy(img.pU, baseBytes.data() + 320 * 240, 160 * 120);
    memcpy(img.pV, baseBytes.data() + 320 * 240 + 160 * 120, 160 * 120);
  };
  const tagRECT place{40, 30, 200, 120};

  // Planar with alpha (bit count 20): Y, V, U, alpha; ffmpeg wrote Y, U, V, A.
  Bitmap planar(160, 90, kWatermarkPlanarBits);
  uint8_t* bits = planar.Bits();
  memcpy(bits, yuvaBytes.data(), lumaWm);
  // In ffmpeg's file U starts at lumaWm, V at lumaWm + chromaWm and alpha at lumaWm + 2·chromaWm.
  memcpy(bits + lumaWm, yuvaBytes.data() + lumaWm + chromaWm, chromaWm);
  memcpy(bits + lumaWm + chromaWm, yuvaBytes.data() + lumaWm, chromaWm);
  memcpy(bits + lumaWm + 2 * chromaWm, yuvaBytes.data() + lumaWm + 2 * chromaWm, lumaWm);
  // Luma inside the rectangle against the overlay; the PSNR and the largest
  // difference.
  auto blend = [&](Bitmap& wm, const char* label, int* maxDiff) {
    avtest::FakeVideo source(320, 240, 25, -1, {}, paint);
    VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
    PCSetWatermarkImage(p, wm.Info(), wm.Bits(), &place, 100);
    const MEDIA_FRAME* f = p->GetFrame();
    double psnr = 0;
    // Without a picture the PSNR stays 0, below every floor checked.
    if (f) {
      psnr = LumaPsnrIn(f->video.image.pY, refBytes.data(), 320, 40, 30, 160, 90, maxDiff);
      // Outside the rectangle the picture is untouched.
      int outside = 0;
      // Rows 0..29 above the rectangle must be identical, which LumaPsnrIn reports as 99.
      EXPECT_GE(LumaPsnrIn(f->video.image.pY, baseBytes.data(), 320, 0, 0, 320, 30, &outside), 99.0);
    }
    printf("%s watermark luma against ffmpeg's overlay: PSNR %.1f dB, largest difference %d\n", label, psnr,
           *maxDiff);
    PCVideoRelease(p);
    return psnr;
  };
  int maxDiff = 0;
  // Planar input must reach 40 dB and stay within one level at every pixel.
  EXPECT_GE(blend(planar, "planar", &maxDiff), 40.0);
  EXPECT_LE(maxDiff, 1);
  // The 32-bit bitmap through our own conversion: close, not exact.
  Bitmap rgba(160, 90, 32);
  memcpy(rgba.Bits(), bgraBytes.data(), bgraBytes.size());
  // The 32-bit path is held only to the 40 dB floor; its largest difference is printed, not
  // checked.
  EXPECT_GE(blend(rgba, "32-bit", &maxDiff), 40.0);
}

}  // namespace
