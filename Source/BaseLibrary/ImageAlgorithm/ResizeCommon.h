#pragma once
// Geometry shared by the resamplers: validation, 12-bit steps, row lookup.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ImageResize.h"

namespace rgbresize {

constexpr int kOne = 4096;  // 1.0 in source positions
constexpr int kShift = 12;
// Keeps every 12-bit position inside 32 bits.
constexpr int kMaxSide = 1 << 18;

// One side's sampling: destination index n samples the source at n * step.
struct Axis {
  int origin;  // first source column or row of the rectangle
  int last;    // last source column or row of the rectangle
  int step;
  int Pos(int n) const { return n * step; }
  int At(int n) const { return origin + (Pos(n) >> kShift); }
  static int Frac(int pos) { return pos & (kOne - 1); }
};

inline int Step(int srcCount, int dstCount) {
  return (srcCount * kOne - kOne) / (dstCount - 1);
}
inline Axis Columns(const IMG_PARAM& s, const IMG_PARAM& d) {
  return {s.x, s.x + s.cx - 1, Step(s.cx, d.cx)};
}
inline Axis Rows(const IMG_PARAM& s, const IMG_PARAM& d) {
  return {s.y, s.y + s.cy - 1, Step(s.cy, d.cy)};
}

// A rectangle that lies in rows of its pitch, with at least minSide pixels
// a side; bottom-up pictures also need it inside their height, since their
// rows are found from it. `extraBytes` are read past the last pixel.
inline bool RectOk(const IMG_PARAM& p, int bytesPerPixel, bool bottomUp, int minSide,
                   int extraBytes = 0) {
  if (!p.pBits || p.x < 0 || p.y < 0) return false;
  if (p.cx < minSide || p.cy < minSide || p.cx > kMaxSide || p.cy > kMaxSide) return false;
  if ((int64_t(p.x) + p.cx) * bytesPerPixel + extraBytes > p.nPitch) return false;
  return !bottomUp || int64_t(p.y) + p.cy <= p.nHeight;
}

inline uint8_t* RowDown(const IMG_PARAM& p, int r) {
  return p.pBits + ptrdiff_t(r) * p.nPitch;
}
inline uint8_t* RowUp(const IMG_PARAM& p, int r) {
  return p.pBits + ptrdiff_t(p.nHeight - 1 - r) * p.nPitch;
}

// (w1 * b + (4096 - w1) * a) / 4096 for non-negative terms, written as
// a + floor(w1 * (b - a) / 4096), which is the same value.
inline int Lerp(int a, int b, int w1) { return a + ((w1 * (b - a)) >> kShift); }
inline int Bilinear(int p00, int p01, int p10, int p11, int fx, int fy) {
  return Lerp(Lerp(p00, p01, fx), Lerp(p10, p11, fx), fy);
}

}  // namespace rgbresize
