#pragma once
// The sampling frame of the bottom-up resamplers: rows 0 .. h-2 and columns
// 0 .. w-2 go through the kernel's interior; the last column takes the
// sampled row's last source pixel, the last row the source's last row at
// the sampled columns, so that corners land on corners.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ResizeCommon.h"

namespace rgbresize {

// Kernel: Interior(out, row0, row1, fy, columns, count) and Edge(out, pixel).
template <int kSrcBpp, int kDstBpp, class Kernel>
void EdgeFrame(const IMG_PARAM& s, IMG_PARAM& d, const Kernel& k, int srcOffset = 0) {
  const Axis cols = Columns(s, d), rows = Rows(s, d);
  const int inner = d.cx - 1;
  for (int i = 0; i < d.cy; ++i) {
    uint8_t* o = RowUp(d, d.y + i) + ptrdiff_t(d.x) * kDstBpp;
    if (i < d.cy - 1) {
      const int pos = rows.Pos(i);
      const int y0 = rows.origin + (pos >> kShift);
      const uint8_t* r0 = RowUp(s, y0) + srcOffset;
      const uint8_t* r1 = RowUp(s, std::min(y0 + 1, rows.last)) + srcOffset;
      k.Interior(o, r0, r1, Axis::Frac(pos), cols, inner);
      k.Edge(o + ptrdiff_t(inner) * kDstBpp, r0 + ptrdiff_t(cols.last) * kSrcBpp);
    } else {
      const uint8_t* r = RowUp(s, rows.last) + srcOffset;
      for (int j = 0; j < inner; ++j)
        k.Edge(o + ptrdiff_t(j) * kDstBpp, r + ptrdiff_t(cols.At(j)) * kSrcBpp);
      k.Edge(o + ptrdiff_t(inner) * kDstBpp, r + ptrdiff_t(cols.last) * kSrcBpp);
    }
  }
}

// Source column of destination column j and its right neighbour, which is
// kept inside the rectangle (it only lies outside with weight 0).
struct Tap {
  int x0, x1, fx;
};
inline Tap TapAt(const Axis& a, int j) {
  const int pos = a.Pos(j);
  const int x0 = a.origin + (pos >> kShift);
  return {x0, std::min(x0 + 1, a.last), Axis::Frac(pos)};
}

}  // namespace rgbresize
