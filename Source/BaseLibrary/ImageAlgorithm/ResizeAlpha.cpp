// Alpha blending of a 32-bit picture and 8-bit masks turned into alpha.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ResizeFrame.h"
#include "ResizeMethods.h"

namespace rgbresize {
namespace {

inline uint8_t Blend(int dst, int src, int a) { return uint8_t((dst * (255 - a) + a * src) / 255); }

struct AlphaBlend {
  void Interior(uint8_t* __restrict o, const uint8_t* __restrict r0,
                const uint8_t* __restrict r1, int fy, const Axis& cols, int n) const {
    for (int j = 0; j < n; ++j) {
      const Tap t = TapAt(cols, j);
      const uint8_t* p = r0 + ptrdiff_t(t.x0) * 4;
      const uint8_t* q = r0 + ptrdiff_t(t.x1) * 4;
      const uint8_t* u = r1 + ptrdiff_t(t.x0) * 4;
      const uint8_t* w = r1 + ptrdiff_t(t.x1) * 4;
      const int a = p[3];
      uint8_t* px = o + j * 4;
      for (int ch = 0; ch < 3; ++ch)
        px[ch] = Blend(px[ch], Bilinear(p[ch], q[ch], u[ch], w[ch], t.fx, fy), a);
      px[3] = uint8_t(a + (255 - a) * px[3] / 255);
    }
  }
  // Edges blend the colour only and keep the destination alpha.
  void Edge(uint8_t* o, const uint8_t* p) const {
    const int a = p[3];
    for (int ch = 0; ch < 3; ++ch) o[ch] = Blend(o[ch], p[ch], a);
  }
};

// A mask value of 0 clears the whole pixel; otherwise the kernel's rule sets
// the alpha.
template <bool kScale>
inline void ApplyMask(uint8_t* o, int m) {
  if (m == 0) {
    std::memset(o, 0, 4);
  } else {
    o[3] = kScale ? uint8_t(m * o[3] / 255) : uint8_t(m);
  }
}

struct MaskNearest {
  void Interior(uint8_t* __restrict o, const uint8_t* __restrict r0, const uint8_t*, int,
                const Axis& cols, int n) const {
    for (int j = 0; j < n; ++j) ApplyMask<false>(o + j * 4, r0[cols.At(j)]);
  }
  void Edge(uint8_t* o, const uint8_t* p) const { ApplyMask<false>(o, p[0]); }
};

struct MaskBilinear {
  void Interior(uint8_t* __restrict o, const uint8_t* __restrict r0,
                const uint8_t* __restrict r1, int fy, const Axis& cols, int n) const {
    for (int j = 0; j < n; ++j) {
      const Tap t = TapAt(cols, j);
      ApplyMask<true>(o + j * 4, Bilinear(r0[t.x0], r0[t.x1], r1[t.x0], r1[t.x1], t.fx, fy));
    }
  }
  void Edge(uint8_t* o, const uint8_t* p) const { ApplyMask<true>(o, p[0]); }
};

}  // namespace

int DIB_AlphaResizeBiLiner(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 4, true, 1) || !RectOk(d, 4, true, 2)) return 0;
  EdgeFrame<4, 4>(s, d, AlphaBlend{});
  return 1;
}

int StretchMaskResizeBiLiner(const IMG_PARAM& s, IMG_PARAM& d) {
  // Every byte read is moved by bit count / 8 - 1; below 8 bits that would
  // be before the row.
  if (s.nBitCount < 8) return 0;
  const int offset = s.nBitCount / 8 - 1;
  if (!RectOk(s, 1, true, 1, offset) || !RectOk(d, 4, true, 2)) return 0;
  EdgeFrame<1, 4>(s, d, MaskBilinear{}, offset);
  return 1;
}

}  // namespace rgbresize

using namespace rgbresize;

int StretchMaskResizeNear(const IMG_PARAM& s, IMG_PARAM& d) {
  if (!RectOk(s, 1, true, 1) || !RectOk(d, 4, true, 2)) return 0;
  EdgeFrame<1, 4>(s, d, MaskNearest{});
  return 1;
}
