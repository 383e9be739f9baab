// 32-bit (and 8-bit bottom-up) nearest, bilinear and cubic resampling.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ResizeFrame.h"
#include "ResizeMethods.h"

namespace rgbresize {
namespace {

// Interior ignores the second row and fy, and copies for each destination column the whole pixel
// at the sampled source column of r0.
template <int kBpp>
struct NearestCopy {
  void Interior(uint8_t* __restrict o, const uint8_t* __restrict r0, const uint8_t*, int,
                const Axis& cols, int n) const {
    for (int j = 0; j < n; ++j) {
      const uint8_t* p = r0 + ptrdiff_t(cols.At(j)) * kBpp;
      for (int c = 0; c < kBpp; ++c) o[j * kBpp + c] = p[c];
    }
  }
  void Edge(uint8_t* o, const uint8_t* p) const { std::memcpy(o, p, kBpp); }
};

// Blue, green and red interpolated, a fourth byte from the top-left sample.
template <int kBpp>
struct BilinearCopy {
  // For each column, TapAt gives the two source columns and fx. Example: fx = 2048, fy = 0, a =
  // 10, b = 30 gives Lerp(10, 30, 2048) = 10 + (2048·20 >> 12) = 20.
  void Interior(uint8_t* __restrict o, const uint8_t* __restrict r0,
                const uint8_t* __restrict r1, int fy, const Axis& cols, int n) const {
    // With 4-byte pixels only the first three bytes are interpolated. With 1-byte pixels the
    // single byte is.
    constexpr int kColours = kBpp == 4 ? 3 : kBpp;
    for (int j = 0; j < n; ++j) {
      const Tap t = TapAt(cols, j);
      const uint8_t* a = r0 + ptrdiff_t(t.x0) * kBpp;
      const uint8_t* b = r0 + ptrdiff_t(t.x1) * kBpp;
      const uint8_t* c = r1 + ptrdiff_t(t.x0) * kBpp;
      const uint8_t* e = r1 + ptrdiff_t(t.x1) * kBpp;
      for (int ch = 0; ch < kColours; ++ch)
        o[j * kBpp + ch] = uint8_t(Bilinear(a[ch], b[ch], c[ch], e[ch], t.fx, fy));
      // The fourth byte is not blended; it is taken from the top-left sample a.
      if (kBpp == 4) o[j * kBpp + 3] = a[3];
    }
  }
  void Edge(uint8_t* o, const uint8_t* p) const { std::memcpy(o, p, kBpp); }
};

// Cubic convolution kernel, a = -1.
double CubicWeight(double d) {
  // The weight is 1 at d = 0 and 0 at d = 1 and d = 2. At a fraction of 0.5, Weights yields
  // −0.125, 0.625, 0.625, −0.125, which sum to 1.
  if (d < 1.0) return 1.0 - 2.0 * d * d + d * d * d;
  if (d < 2.0) return 4.0 - 8.0 * d + 5.0 * d * d - d * d * d;
  return 0.0;
}

// For row taps, at holds source row indices. For column taps, it holds byte offsets (column × 4)
// into a row.
struct CubicTaps {
  int at[4];
  double w[4];
  bool smooth;
};

// Strong scaling blurs the two inner taps towards the outer ones.
inline void Smooth(int& b, int& c, int a, int d) {
  // Integer division truncates. Example: a = 0, b = 0, c = 0, d = 90 gives nb = (0 + 0 + 30) / 2 =
  // 15 and nc = (0 + 0 + 60) / 2 = 30.
  const int nb = (a + b + (d - a) / 3) / 2;
  const int nc = (a + c + 2 * (d - a) / 3) / 2;
  b = nb;
  c = nc;
}

inline int Filter(int a, int b, int c, int d, const CubicTaps& t) {
  if (t.smooth) Smooth(b, c, a, d);
  // Adding 0.5 before the int cast rounds non-negative sums to nearest; negative sums truncate
  // toward zero. Only the final value of each channel is clamped.
  return int(a * t.w[0] + b * t.w[1] + c * t.w[2] + d * t.w[3] + 0.5);
}

void Weights(double f, CubicTaps& t, int step) {
  t.w[0] = CubicWeight(1.0 + f);
  t.w[1] = CubicWeight(f);
  t.w[2] = CubicWeight(1.0 - f);
  t.w[3] = CubicWeight(2.0 - f);
  // Step is source distance per destination pixel in 1/4096 units. Smoothing is on for enlarging
  // by two or more (step ≤ 2048) and for shrinking by two or more (step ≥ 8192).
  t.smooth = step <= 2048 || step >= 8192;
}

}  // namespace

// Both pictures are 4 bytes a pixel and bottom-up. The destination needs at least 2×2 because Step
// divides by one less than each side.
int DIB_ResizeNear(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 4, true, 1) || !RectOk(d, 4, true, 2)) return 0;
  EdgeFrame<4, 4>(s, d, NearestCopy<4>{});
  return 1;
}

int DIB_ResizeBiLiner(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 4, true, 1) || !RectOk(d, 4, true, 2)) return 0;
  EdgeFrame<4, 4>(s, d, BilinearCopy<4>{});
  return 1;
}

int DIB_ResizeBiLiner8(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 1, true, 1) || !RectOk(d, 1, true, 2)) return 0;
  EdgeFrame<1, 1>(s, d, BilinearCopy<1>{});
  return 1;
}

// For each output channel, the four taps of each of four source rows are filtered horizontally,
// then the four results are filtered vertically with the row weights.
int DIB_ResizeConvolve(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 4, true, 1) || !RectOk(d, 4, true, 2)) return 0;
  const Axis cols = Columns(s, d), rows = Rows(s, d);
  for (int i = 0; i < d.cy; ++i) {
    const int py = rows.Pos(i);
    const int o = rows.origin + (py >> kShift);
    CubicTaps rt;
    Weights(Axis::Frac(py) / 4096.0, rt, rows.step);
    // Rows past the rectangle fall back to row o itself.
    rt.at[0] = o - 1 < rows.origin ? o : o - 1;
    rt.at[1] = o;
    rt.at[2] = o + 1 > rows.last ? o : o + 1;
    rt.at[3] = o + 2 > rows.last ? o : o + 2;
    const uint8_t* r[4];
    for (int k = 0; k < 4; ++k) r[k] = RowUp(s, rt.at[k]);
    const uint8_t* centre = RowUp(s, o);
    uint8_t* out = RowUp(d, d.y + i) + ptrdiff_t(d.x) * 4;
    for (int j = 0; j < d.cx; ++j) {
      const int px = cols.Pos(j);
      const int k0 = cols.origin + (px >> kShift);
      CubicTaps ct;
      Weights(Axis::Frac(px) / 4096.0, ct, cols.step);
      // Columns are clamped into the rectangle on both sides, so taps left of the origin repeat
      // the first column and taps right of the last column repeat the last.
      for (int k = 0; k < 4; ++k) ct.at[k] = std::clamp(k0 - 1 + k, cols.origin, cols.last) * 4;
      for (int ch = 0; ch < 3; ++ch) {
        int v[4];
        for (int k = 0; k < 4; ++k)
          v[k] = Filter(r[k][ct.at[0] + ch], r[k][ct.at[1] + ch], r[k][ct.at[2] + ch],
                        r[k][ct.at[3] + ch], ct);
        out[j * 4 + ch] = uint8_t(std::clamp(Filter(v[0], v[1], v[2], v[3], rt), 0, 255));
      }
      // The fourth byte is not filtered. It comes from the sampled source pixel on the centre row.
      out[j * 4 + 3] = centre[ptrdiff_t(k0) * 4 + 3];
    }
  }
  return 1;
}

}  // namespace rgbresize
