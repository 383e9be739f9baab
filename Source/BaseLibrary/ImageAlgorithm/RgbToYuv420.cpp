// 24/32-bit RGB to planar 4:2:0 (and alpha).
#include <cstddef>
#include <cstdint>

#include "ColorConvert.h"
#include "YuvMath.h"

using namespace rgbconv;

namespace {

// Destination planes of one conversion; pA null when no alpha is wanted.
struct Planes {
  // The alpha plane has no pitch of its own; ToYuv420 steps it by yPitch.
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  uint8_t* a;
  ptrdiff_t yPitch, uPitch, vPitch;
};

// Two picture rows: four luma values and one chroma pair per 2x2 block; an
// odd last column gives two luma values and the two-pixel chroma.
template <int kBpp, bool kAlpha>
void RowPair(const uint8_t* __restrict s0, const uint8_t* __restrict s1, uint8_t* __restrict y0,
             uint8_t* __restrict y1, uint8_t* __restrict u, uint8_t* __restrict v,
             uint8_t* __restrict a0, uint8_t* __restrict a1, int width) {
  // Source bytes are in blue, green, red order. Each loop pass takes a 2×2 block: pixels 2i and
  // 2i+1 of both rows.
  const int pairs = width >> 1;
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* p = s0 + 2 * i * kBpp;
    const uint8_t* q = s1 + 2 * i * kBpp;
    const int b0 = p[0], g0 = p[1], r0 = p[2];
    const int b1 = p[kBpp], g1 = p[kBpp + 1], r1 = p[kBpp + 2];
    const int b2 = q[0], g2 = q[1], r2 = q[2];
    const int b3 = q[kBpp], g3 = q[kBpp + 1], r3 = q[kBpp + 2];
    y0[2 * i] = uint8_t(Luma(r0, g0, b0));
    y0[2 * i + 1] = uint8_t(Luma(r1, g1, b1));
    y1[2 * i] = uint8_t(Luma(r2, g2, b2));
    y1[2 * i + 1] = uint8_t(Luma(r3, g3, b3));
    // (sum + 512) >> 2 is the floored mean of the four terms plus 128. Example: terms 10, 11, 12,
    // 13 sum to 46, and 558 >> 2 = 139 = 11 + 128.
    u[i] = uint8_t((TermU(r0, g0, b0) + TermU(r1, g1, b1) + TermU(r2, g2, b2) +
                    TermU(r3, g3, b3) + 512) >> 2);
    v[i] = uint8_t((TermV(r0, g0, b0) + TermV(r1, g1, b1) + TermV(r2, g2, b2) +
                    TermV(r3, g3, b3) + 512) >> 2);
    if (kAlpha) {
      a0[2 * i] = p[3];
      a0[2 * i + 1] = p[kBpp + 3];
      a1[2 * i] = q[3];
      a1[2 * i + 1] = q[kBpp + 3];
    }
  }
  // An odd last column has no horizontal partner. Its chroma averages the two vertically adjacent
  // pixels, with 256 being 2 × 128.
  if (width & 1) {
    const int c = width - 1;
    const uint8_t* p = s0 + c * kBpp;
    const uint8_t* q = s1 + c * kBpp;
    y0[c] = uint8_t(Luma(p[2], p[1], p[0]));
    y1[c] = uint8_t(Luma(q[2], q[1], q[0]));
    u[pairs] = uint8_t((TermU(p[2], p[1], p[0]) + TermU(q[2], q[1], q[0]) + 256) >> 1);
    v[pairs] = uint8_t((TermV(p[2], p[1], p[0]) + TermV(q[2], q[1], q[0]) + 256) >> 1);
    if (kAlpha) {
      a0[c] = p[3];
      a1[c] = q[3];
    }
  }
}

// The last row of an odd-height picture: chroma from pixel pairs, and the
// single-pixel rule for an odd last column.
template <int kBpp, bool kAlpha>
void LastRow(const uint8_t* __restrict s, uint8_t* __restrict y, uint8_t* __restrict u,
             uint8_t* __restrict v, uint8_t* __restrict a, int width) {
  // Each horizontal pixel pair gives one chroma sample, averaged over two terms plus 128.
  const int pairs = width >> 1;
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* p = s + 2 * i * kBpp;
    const int b0 = p[0], g0 = p[1], r0 = p[2];
    const int b1 = p[kBpp], g1 = p[kBpp + 1], r1 = p[kBpp + 2];
    y[2 * i] = uint8_t(Luma(r0, g0, b0));
    y[2 * i + 1] = uint8_t(Luma(r1, g1, b1));
    u[i] = uint8_t((TermU(r0, g0, b0) + TermU(r1, g1, b1) + 256) >> 1);
    v[i] = uint8_t((TermV(r0, g0, b0) + TermV(r1, g1, b1) + 256) >> 1);
    if (kAlpha) {
      a[2 * i] = p[3];
      a[2 * i + 1] = p[kBpp + 3];
    }
  }
  // A lone corner pixel of an odd-by-odd picture gives its chroma directly, with 128 added.
  if (width & 1) {
    const int c = width - 1;
    const uint8_t* p = s + c * kBpp;
    y[c] = uint8_t(Luma(p[2], p[1], p[0]));
    u[pairs] = uint8_t(TermU(p[2], p[1], p[0]) + 128);
    v[pairs] = uint8_t(TermV(p[2], p[1], p[0]) + 128);
    if (kAlpha) a[c] = p[3];
  }
}

// `top` is picture row 0; `stride` (negative for bottom-up bitmaps) leads
// to the next picture row.
template <int kBpp, bool kAlpha>
void ToYuv420(const uint8_t* top, ptrdiff_t stride, int width, int height, const Planes& d) {
  // Chroma row r comes from picture rows 2r and 2r + 1. With an odd height, chroma row `pairs`
  // comes from the last picture row alone.
  const int pairs = height >> 1;
  for (int r = 0; r < pairs; ++r) {
    const uint8_t* s0 = top + 2 * r * stride;
    uint8_t* y0 = d.y + 2 * r * d.yPitch;
    // Alpha rows use the luma pitch and are null when kAlpha is false, so RowPair never writes
    // through them.
    uint8_t* a0 = kAlpha ? d.a + 2 * r * d.yPitch : nullptr;
    RowPair<kBpp, kAlpha>(s0, s0 + stride, y0, y0 + d.yPitch, d.u + r * d.uPitch,
                          d.v + r * d.vPitch, a0, kAlpha ? a0 + d.yPitch : nullptr, width);
  }
  if (height & 1) {
    const ptrdiff_t last = height - 1;
    LastRow<kBpp, kAlpha>(top + last * stride, d.y + last * d.yPitch, d.u + pairs * d.uPitch,
                          d.v + pairs * d.vPitch, kAlpha ? d.a + last * d.yPitch : nullptr,
                          width);
  }
}

// Only null pointers are refused. Pitches and plane sizes are not checked here.
bool PlanesOk(const uint8_t* y, const uint8_t* u, const uint8_t* v, const void* bits) {
  return y && u && v && bits;
}

// Picture row 0 and the step to the next one.
struct RowWalk {
  const uint8_t* top;
  ptrdiff_t stride;
};
// Starts at the last stored row and walks backwards. Example: height 3 and 100-byte rows give top
// = bits + 200 and stride −100.
RowWalk BottomUp(const uint8_t* bits, int height, ptrdiff_t rowBytes) {
  return {bits + (height - 1) * rowBytes, -rowBytes};
}

}  // namespace

// The bitmap rows are read as bottom-up, so picture row 0 is the last stored row.
void Rgb24_2_yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV, int nYPitch,
                    int nUPitch, int nVPitch, const tagBITMAPINFOHEADER* lpSrcBmi,
                    const unsigned char* lpSrcBits) {
  if (!DibOk(lpSrcBmi, 24) || !PlanesOk(pY, pU, pV, lpSrcBits)) return;
  const int w = lpSrcBmi->biWidth, h = lpSrcBmi->biHeight;
  const RowWalk walk = BottomUp(lpSrcBits, h, DibRowBytes(w, 24));
  ToYuv420<3, false>(walk.top, walk.stride, w, h,
                     {pY, pU, pV, nullptr, nYPitch, nUPitch, nVPitch});
}

void Rgb32_2_yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV, int nYPitch,
                    int nUPitch, int nVPitch, const tagBITMAPINFOHEADER* lpSrcBmi,
                    const unsigned char* lpSrcBits) {
  if (!DibOk(lpSrcBmi, 32) || !PlanesOk(pY, pU, pV, lpSrcBits)) return;
  const int w = lpSrcBmi->biWidth, h = lpSrcBmi->biHeight;
  const RowWalk walk = BottomUp(lpSrcBits, h, DibRowBytes(w, 32));
  ToYuv420<4, false>(walk.top, walk.stride, w, h,
                     {pY, pU, pV, nullptr, nYPitch, nUPitch, nVPitch});
}

// Unlike Rgb32_2_yuv420, the stored rows are walked top-down from lpSrcBits, and the fourth byte
// is dropped.
void Argb_2_yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV, int nYPitch,
                   int nUPitch, int nVPitch, const tagBITMAPINFOHEADER* lpSrcBmi,
                   const unsigned char* lpSrcBits) {
  if (!DibOk(lpSrcBmi, 32) || !PlanesOk(pY, pU, pV, lpSrcBits)) return;
  const int w = lpSrcBmi->biWidth, h = lpSrcBmi->biHeight;
  ToYuv420<4, false>(lpSrcBits, DibRowBytes(w, 32), w, h,
                     {pY, pU, pV, nullptr, nYPitch, nUPitch, nVPitch});
}

// The sign of nHeight picks the row order: positive walks top-down, negative bottom-up over
// −nHeight rows. Returns 1 only when the conversion ran.
int Rgb32_2_yuv420_Ex(unsigned char* pY, unsigned char* pU, unsigned char* pV, int nYPitch,
                      int nUPitch, int nVPitch, const unsigned char* lpSrcBits, int nWidth,
                      int nHeight, int nSrcPitch) {
  if (!PlanesOk(pY, pU, pV, lpSrcBits)) return 0;
  // Rows shorter than their pixels would overlap, a negative pitch would
  // walk before the buffer.
  if (nWidth <= 0 || nHeight == 0 || nHeight == INT32_MIN ||
      ptrdiff_t(nSrcPitch) < ptrdiff_t(nWidth) * 4)
    return 0;
  const Planes d{pY, pU, pV, nullptr, nYPitch, nUPitch, nVPitch};
  if (nHeight > 0) {
    ToYuv420<4, false>(lpSrcBits, nSrcPitch, nWidth, nHeight, d);
  } else {
    const RowWalk walk = BottomUp(lpSrcBits, -nHeight, nSrcPitch);
    ToYuv420<4, false>(walk.top, walk.stride, nWidth, -nHeight, d);
  }
  return 1;
}

void Rgb32_2_yuv420A(unsigned char* pY, unsigned char* pU, unsigned char* pV, unsigned char* pA,
                     int nYPitch, int nUPitch, int nVPitch, const tagBITMAPINFOHEADER* lpSrcBmi,
                     const unsigned char* lpSrcBits, int nOrder) {
  // A nonzero nOrder hands the whole call to the bottom-up variant; zero reads the rows top-down.
  if (nOrder != 0) {
    Rgb32_2_yuv420A_R(pY, pU, pV, pA, nYPitch, nUPitch, nVPitch, lpSrcBmi, lpSrcBits);
    return;
  }
  // Besides the checks of the other converters, the alpha plane pointer must be non-null, since
  // the fourth source byte is copied into it.
  if (!DibOk(lpSrcBmi, 32) || !PlanesOk(pY, pU, pV, lpSrcBits) || !pA) return;
  const int w = lpSrcBmi->biWidth, h = lpSrcBmi->biHeight;
  ToYuv420<4, true>(lpSrcBits, DibRowBytes(w, 32), w, h,
                    {pY, pU, pV, pA, nYPitch, nUPitch, nVPitch});
}

void Rgb32_2_yuv420A_R(unsigned char* pY, unsigned char* pU, unsigned char* pV,
                       unsigned char* pA, int nYPitch, int nUPitch, int nVPitch,
                       const tagBITMAPINFOHEADER* lpSrcBmi, const unsigned char* lpSrcBits) {
  // The same as the top-down alpha path, except picture row 0 is the last stored row.
  if (!DibOk(lpSrcBmi, 32) || !PlanesOk(pY, pU, pV, lpSrcBits) || !pA) return;
  const int w = lpSrcBmi->biWidth, h = lpSrcBmi->biHeight;
  const RowWalk walk = BottomUp(lpSrcBits, h, DibRowBytes(w, 32));
  ToYuv420<4, true>(walk.top, walk.stride, w, h, {pY, pU, pV, pA, nYPitch, nUPitch, nVPitch});
}
