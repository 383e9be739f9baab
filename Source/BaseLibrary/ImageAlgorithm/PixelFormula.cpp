// The ten-bit single-pixel formulas and the simple conversions built on them.
#include <cstddef>
#include <cstdint>

#include "ColorConvert.h"
#include "YuvMath.h"

using namespace rgbconv;

// Rgb2Yuv10 computes all three components; a null output pointer is skipped, so a caller can ask
// for just one.
void PixelRGB_2_YUV(int r, int g, int b, int* y, int* u, int* v) {
  int yy, uu, vv;
  Rgb2Yuv10(r, g, b, yy, uu, vv);
  if (y) *y = yy;
  if (u) *u = uu;
  if (v) *v = vv;
}

// Each null output pointer is skipped, as in PixelRGB_2_YUV.
void PixelYUV_2_RGB(int y, int u, int v, int* r, int* g, int* b) {
  int rr, gg, bb;
  Yuv2Rgb10(y, u, v, rr, gg, bb);
  if (r) *r = rr;
  if (g) *g = gg;
  if (b) *b = bb;
}

// Only the even part of the picture is converted; a last odd row and column
// stay as they were.
void Rgb24_2_yuv420Simple(unsigned char* pY, unsigned char* pU, unsigned char* pV, int nYPitch,
                          int nUPitch, int nVPitch, const tagBITMAPINFOHEADER* lpSrcBmi,
                          const unsigned char* lpSrcBits) {
  if (!DibOk(lpSrcBmi, 24) || !pY || !pU || !pV || !lpSrcBits) return;
  const int w = lpSrcBmi->biWidth, h = lpSrcBmi->biHeight;
  const ptrdiff_t rowBytes = DibRowBytes(w, 24);
  // The bitmap is bottom-up, so its last memory row is picture row 0. Each row pair steps back two
  // rows of padded width.
  const uint8_t* top = lpSrcBits + (h - 1) * rowBytes;
  for (ptrdiff_t r = 0; r < h / 2; ++r) {
    const uint8_t* s0 = top - 2 * r * rowBytes;
    const uint8_t* s1 = s0 - rowBytes;
    uint8_t* y0 = pY + 2 * r * nYPitch;
    uint8_t* y1 = y0 + nYPitch;
    for (int i = 0; i < w / 2; ++i) {
      int ys[4], us[4], vs[4];
      const uint8_t* px[4] = {s0 + 6 * i, s0 + 6 * i + 3, s1 + 6 * i, s1 + 6 * i + 3};
      // Rgb2Yuv10 takes red first, so each BGR pixel is passed with its bytes reversed.
      for (int k = 0; k < 4; ++k) Rgb2Yuv10(px[k][2], px[k][1], px[k][0], ys[k], us[k], vs[k]);
      y0[2 * i] = uint8_t(ys[0]);
      y0[2 * i + 1] = uint8_t(ys[1]);
      y1[2 * i] = uint8_t(ys[2]);
      y1[2 * i + 1] = uint8_t(ys[3]);
      // The chroma is the floor of the mean of the four pixels' values in the 2x2 block; for
      // example, 120, 121, 121 and 122 sum to 484, and 484 >> 2 gives 121.
      pU[r * nUPitch + i] = uint8_t((us[0] + us[1] + us[2] + us[3]) >> 2);
      pV[r * nVPitch + i] = uint8_t((vs[0] + vs[1] + vs[2] + vs[3]) >> 2);
    }
  }
}

void Yuv420_2_rgb24Simple(tagBITMAPINFOHEADER* lpDstBmi, unsigned char* lpDstBits,
                          const unsigned char* pY, const unsigned char* pU,
                          const unsigned char* pV, int nYPitch, int nUPitch, int nVPitch) {
  if (!DibOk(lpDstBmi, 24) || !lpDstBits || !pY || !pU || !pV) return;
  const int w = lpDstBmi->biWidth, h = lpDstBmi->biHeight;
  const ptrdiff_t rowBytes = DibRowBytes(w, 24);
  // Rows are written bottom-up to match the source, with row pair r filling memory rows h - 1 - 2r
  // and h - 2 - 2r.
  uint8_t* top = lpDstBits + (h - 1) * rowBytes;
  for (ptrdiff_t r = 0; r < h / 2; ++r) {
    uint8_t* d0 = top - 2 * r * rowBytes;
    uint8_t* d1 = d0 - rowBytes;
    const uint8_t* y0 = pY + 2 * r * nYPitch;
    const uint8_t* y1 = y0 + nYPitch;
    for (int i = 0; i < w / 2; ++i) {
      // One U and one V sample serve all four pixels of the 2x2 block; only the luma differs
      // between them.
      const int u = pU[r * nUPitch + i], v = pV[r * nVPitch + i];
      const int ys[4] = {y0[2 * i], y0[2 * i + 1], y1[2 * i], y1[2 * i + 1]};
      uint8_t* px[4] = {d0 + 6 * i, d0 + 6 * i + 3, d1 + 6 * i, d1 + 6 * i + 3};
      for (int k = 0; k < 4; ++k) {
        int rr, gg, bb;
        Yuv2Rgb10(ys[k], u, v, rr, gg, bb);
        px[k][0] = uint8_t(bb);
        px[k][1] = uint8_t(gg);
        px[k][2] = uint8_t(rr);
      }
    }
  }
}
