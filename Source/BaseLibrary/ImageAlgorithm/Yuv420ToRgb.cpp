// Planar 4:2:0 to 24/32-bit RGB.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ColorConvert.h"
#include "YuvMath.h"

using namespace rgbconv;

namespace {

// What a 32-bit conversion does with the fourth byte.
enum class Fourth { kNone, kKeep, kOpaque };

template <int kBpp, Fourth kFourth>
inline void Put(uint8_t* __restrict d, int yy, int rv, int guv, int bu) {
  d[0] = Clamp8((yy + bu) >> 13);
  d[1] = Clamp8((yy + guv) >> 13);
  d[2] = Clamp8((yy + rv) >> 13);
  if (kFourth == Fourth::kOpaque) d[3] = 255;
  // Rewriting the kept byte lets the whole pixel be stored at once.
  if (kFourth == Fourth::kKeep) d[3] = d[3];
}

// One picture row; the two pixels of a pair share their block's chroma, an
// odd last pixel uses the chroma of its block column.
template <int kBpp, Fourth kFourth>
void Row(const uint8_t* __restrict y, const uint8_t* __restrict u, const uint8_t* __restrict v,
         uint8_t* __restrict d, int width) {
  const int pairs = width >> 1;
  for (int i = 0; i < pairs; ++i) {
    const int16_t cu = u[i], cv = v[i];
    const int rv = Mul16(kRV, cv) + kROff;
    const int guv = Mul16(kGU, cu) + Mul16(kGV, cv) + kGOff;
    const int bu = Mul16(kBU, cu) + kBOff;
    Put<kBpp, kFourth>(d + 2 * i * kBpp, Mul16(kYMul, y[2 * i]), rv, guv, bu);
    Put<kBpp, kFourth>(d + (2 * i + 1) * kBpp, Mul16(kYMul, y[2 * i + 1]), rv, guv, bu);
  }
  if (width & 1) {
    const int cu = u[pairs], cv = v[pairs];
    Put<kBpp, kFourth>(d + (width - 1) * kBpp, kYMul * y[width - 1], kRV * cv + kROff,
                       kGU * cu + kGV * cv + kGOff, kBU * cu + kBOff);
  }
}

// 24-bit rows go through a 32-bit scratch row in chunks: three-byte pixel
// pairs do not vectorise, four-byte pixels do.
void Row24(const uint8_t* __restrict y, const uint8_t* __restrict u,
           const uint8_t* __restrict v, uint8_t* __restrict d, int width) {
  constexpr int kChunk = 256;  // pixels, even
  alignas(16) uint8_t scratch[kChunk * 4];
  for (int x = 0; x < width; x += kChunk) {
    const int n = width - x < kChunk ? width - x : kChunk;
    Row<4, Fourth::kOpaque>(y + x, u + x / 2, v + x / 2, scratch, n);
    uint8_t* __restrict out = d + 3 * x;
    // Four-byte stores, each overlapping the next pixel; the last is exact.
    for (int k = 0; k + 1 < n; ++k) std::memcpy(out + 3 * k, scratch + 4 * k, 4);
    std::memcpy(out + 3 * (n - 1), scratch + 4 * (n - 1), 3);
  }
}

// `top` is where picture row 0 goes; `stride` leads to the next picture row.
template <int kBpp, Fourth kFourth>
void FromYuv420(uint8_t* top, ptrdiff_t stride, int width, int height, const uint8_t* pY,
                const uint8_t* pU, const uint8_t* pV, ptrdiff_t yPitch, ptrdiff_t uPitch,
                ptrdiff_t vPitch) {
  for (ptrdiff_t r = 0; r < height; ++r) {
    const uint8_t* y = pY + r * yPitch;
    const uint8_t* u = pU + (r >> 1) * uPitch;
    const uint8_t* v = pV + (r >> 1) * vPitch;
    if (kBpp == 3)
      Row24(y, u, v, top + r * stride, width);
    else
      Row<kBpp, kFourth>(y, u, v, top + r * stride, width);
  }
}

bool PointersOk(const void* bits, const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  return bits && y && u && v;
}

}  // namespace

void Yuv420_2_rgb24(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                    const unsigned char* pY, const unsigned char* pU, const unsigned char* pV,
                    int nYPitch, int nUPitch, int nVPitch) {
  if (!DibOk(lpDstBmi, 24) || !PointersOk(lpDstBits, pY, pU, pV)) return;
  const int w = lpDstBmi->biWidth, h = lpDstBmi->biHeight;
  const ptrdiff_t rowBytes = DibRowBytes(w, 24);
  FromYuv420<3, Fourth::kNone>(lpDstBits + (h - 1) * rowBytes, -rowBytes, w, h, pY, pU, pV,
                               nYPitch, nUPitch, nVPitch);
}

void Yuv420_2_rgb32(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                    const unsigned char* pY, const unsigned char* pU, const unsigned char* pV,
                    int nYPitch, int nUPitch, int nVPitch) {
  if (!DibOk(lpDstBmi, 32) || !PointersOk(lpDstBits, pY, pU, pV)) return;
  const int w = lpDstBmi->biWidth, h = lpDstBmi->biHeight;
  const ptrdiff_t rowBytes = DibRowBytes(w, 32);
  FromYuv420<4, Fourth::kKeep>(lpDstBits + (h - 1) * rowBytes, -rowBytes, w, h, pY, pU, pV,
                               nYPitch, nUPitch, nVPitch);
}

void Yuv420_2_Argb(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                   const unsigned char* pY, const unsigned char* pU, const unsigned char* pV,
                   int nYPitch, int nUPitch, int nVPitch) {
  if (!DibOk(lpDstBmi, 32) || !PointersOk(lpDstBits, pY, pU, pV)) return;
  const int w = lpDstBmi->biWidth, h = lpDstBmi->biHeight;
  FromYuv420<4, Fourth::kOpaque>(lpDstBits, DibRowBytes(w, 32), w, h, pY, pU, pV, nYPitch,
                                 nUPitch, nVPitch);
}
