// Top-down 8-bit planes: luma and chroma of 4:2:0 pictures, nearest 8-bit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "ResizeFrame.h"
#include "ResizeMethods.h"

namespace rgbresize {
namespace {

constexpr uint8_t kBlackLuma = 16;

// Luma rows outside the rectangle are painted black up to the pitch.
void FillOutside(uint8_t* row, const IMG_PARAM& d) {
  std::memset(row, kBlackLuma, size_t(d.x));
  std::memset(row + d.x + d.cx, kBlackLuma, size_t(d.nPitch - d.x - d.cx));
}

// Chroma planes carry luma-sized rectangles; the samples are at half those
// coordinates, so the last chroma column must fit in the pitch.
bool ChromaRectOk(const IMG_PARAM& p, int minSide) {
  if (!p.pBits || p.x < 0 || p.y < 0) return false;
  if (p.cx < minSide || p.cy < minSide || p.cx > kMaxSide || p.cy > kMaxSide) return false;
  return (int64_t(p.x) + p.cx - 1) / 2 + 1 <= p.nPitch;
}

// Source taps of a run of destination columns, worked out once for all the
// rows, so that the row loops are loads and arithmetic only.
constexpr int kStrip = 512;
struct ColumnTaps {
  int n;
  int x0[kStrip], x1[kStrip], fx[kStrip];
};

// Luma: rectangle columns first .. first + n - 1.
void LumaTaps(const Axis& a, int first, int n, ColumnTaps& t) {
  t.n = n;
  for (int k = 0; k < n; ++k) {
    const int pos = a.Pos(first + k);
    const int x = a.origin + (pos >> kShift);
    t.x0[k] = x;
    t.x1[k] = std::min(x + 1, a.last);
    t.fx[k] = Axis::Frac(pos);
  }
}

// Chroma: every second luma column from luma column 2 * first; the samples
// are at the halves of the sampled luma column and of the one after it.
void ChromaTaps(const Axis& a, int first, int n, int lastChroma, ColumnTaps& t) {
  t.n = n;
  for (int k = 0; k < n; ++k) {
    const int pos = a.Pos(2 * (first + k));
    const int x = a.origin + (pos >> kShift);
    t.x0[k] = x >> 1;
    t.x1[k] = std::min((x + 1) >> 1, lastChroma);
    t.fx[k] = Axis::Frac(pos);
  }
}

void BlendRow(const uint8_t* __restrict r0, const uint8_t* __restrict r1, int fy,
              const ColumnTaps& t, uint8_t* __restrict o) {
  for (int k = 0; k < t.n; ++k) {
    const int top = Lerp(r0[t.x0[k]], r0[t.x1[k]], t.fx[k]);
    const int bottom = Lerp(r1[t.x0[k]], r1[t.x1[k]], t.fx[k]);
    o[k] = uint8_t(Lerp(top, bottom, fy));
  }
}

void PickRow(const uint8_t* __restrict r, const ColumnTaps& t, uint8_t* __restrict o) {
  for (int k = 0; k < t.n; ++k) o[k] = r[t.x0[k]];
}

template <bool kBilinear>
void ResizeLuma(const IMG_PARAM& s, IMG_PARAM& d) {
  const Axis cols = Columns(s, d), rows = Rows(s, d);
  for (int i = 0; i < d.cy; ++i) FillOutside(RowDown(d, d.y + i), d);
  ColumnTaps taps;
  for (int first = 0; first < d.cx; first += kStrip) {
    LumaTaps(cols, first, std::min(kStrip, d.cx - first), taps);
    for (int i = 0; i < d.cy; ++i) {
      uint8_t* o = RowDown(d, d.y + i) + d.x + first;
      if (!kBilinear) {
        PickRow(RowDown(s, rows.At(i)), taps, o);
      } else if (i < d.cy - 1) {
        const int pos = rows.Pos(i);
        const int y0 = rows.origin + (pos >> kShift);
        BlendRow(RowDown(s, y0), RowDown(s, std::min(y0 + 1, rows.last)), Axis::Frac(pos), taps,
                 o);
      } else {
        // The last row copies the source's last row at the sampled columns.
        PickRow(RowDown(s, rows.last), taps, o);
      }
    }
  }
}

template <bool kBilinear>
void ResizeChroma(const IMG_PARAM& s, IMG_PARAM& d) {
  const Axis cols = Columns(s, d), rows = Rows(s, d);
  const int lastSrcRow = rows.last >> 1, lastSrcCol = cols.last >> 1;
  const int lastDstRow = (d.y + d.cy - 1) >> 1;
  const int samples = (d.cx + 1) / 2;  // every second luma column
  ColumnTaps taps;
  for (int first = 0; first < samples; first += kStrip) {
    ChromaTaps(cols, first, std::min(kStrip, samples - first), lastSrcCol, taps);
    for (int i = 0; i < d.cy; i += 2) {
      const int dRow = (d.y + i) >> 1;
      if (dRow == lastDstRow) break;
      uint8_t* o = RowDown(d, dRow) + (d.x >> 1) + first;
      const int pos = rows.Pos(i);
      const int y = rows.origin + (pos >> kShift);
      if (kBilinear) {
        BlendRow(RowDown(s, y >> 1), RowDown(s, std::min((y + 1) >> 1, lastSrcRow)),
                 Axis::Frac(pos), taps, o);
      } else {
        PickRow(RowDown(s, y >> 1), taps, o);
      }
    }
    // The last chroma row comes from the source's last chroma row.
    PickRow(RowDown(s, lastSrcRow), taps, RowDown(d, lastDstRow) + (d.x >> 1) + first);
  }
}

}  // namespace

int DIB_ResizeNearY(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 1, false, 1) || !RectOk(d, 1, false, 2)) return 0;
  ResizeLuma<false>(s, d);
  return 1;
}

int DIB_ResizeBiLinerY(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 1, false, 1) || !RectOk(d, 1, false, 2)) return 0;
  ResizeLuma<true>(s, d);
  return 1;
}

int DIB_ResizeNearUV(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!ChromaRectOk(s, 1) || !ChromaRectOk(d, 2)) return 0;
  ResizeChroma<false>(s, d);
  return 1;
}

int DIB_ResizeBiLinerUV(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!ChromaRectOk(s, 1) || !ChromaRectOk(d, 2)) return 0;
  ResizeChroma<true>(s, d);
  return 1;
}

int DIB_ResizeNear8(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 1, false, 1) || !RectOk(d, 1, false, 1)) return 0;
  std::unique_ptr<int[]> cols(new (std::nothrow) int[size_t(d.cx)]);
  std::unique_ptr<int[]> rows(new (std::nothrow) int[size_t(d.cy)]);
  if (!cols || !rows) return 0;
  // Nearest whole source position of each destination column and row; the
  // last one is the rectangle's last. Enlarging four times or more rounds
  // the last inner positions up past the rectangle: they stay on its edge.
  auto table = [](int* t, int origin, int srcCount, int dstCount) {
    for (int e = 0; e + 1 < dstCount; ++e) {
      const int nearest = int((dstCount / 2 + int64_t(e) * srcCount) / dstCount);
      t[e] = origin + std::min(nearest, srcCount - 1);
    }
    t[dstCount - 1] = origin + srcCount - 1;
  };
  table(cols.get(), s.x, s.cx, d.cx);
  table(rows.get(), s.y, s.cy, d.cy);
  for (int i = 0; i < d.cy; ++i) {
    const uint8_t* __restrict src = RowDown(s, rows[i]);
    uint8_t* __restrict o = RowDown(d, d.y + i) + d.x;
    for (int j = 0; j < d.cx; ++j) o[j] = src[cols[j]];
  }
  return 1;
}

}  // namespace rgbresize

using namespace rgbresize;

int DIB_ResizeBiLinerY_Simulate(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 1, false, 1) || !RectOk(d, 1, false, 2)) return 0;
  const Axis cols = Columns(s, d), rows = Rows(s, d);
  for (int i = 0; i < d.cy; ++i) {
    uint8_t* __restrict o = RowDown(d, d.y + i) + d.x;
    if (i < d.cy - 1) {
      const uint8_t* __restrict r0 = RowDown(s, rows.At(i));
      const uint8_t* __restrict r1 = RowDown(s, rows.At(i + 1));
      for (int j = 0; j < d.cx; ++j) {
        // The position one step past the last column stays on the last one.
        const int x0 = cols.At(j), x1 = std::min(cols.At(j + 1), cols.last);
        o[j] = uint8_t((r0[x0] + r0[x1] + r1[x0] + r1[x1]) >> 2);
      }
    } else {
      const uint8_t* __restrict r = RowDown(s, rows.last);
      for (int j = 0; j < d.cx; ++j) o[j] = r[cols.At(j)];
    }
  }
  return 1;
}
