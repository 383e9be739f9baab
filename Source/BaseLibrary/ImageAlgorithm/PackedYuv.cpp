// Packed 4:2:2 (YUY2 / UYVY) conversions and the rectangle copies.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ColorConvert.h"
#include "YuvMath.h"

using namespace rgbconv;

namespace {

// Interleaves one luma row and one chroma row into 4-byte groups, one group per pixel pair. The
// bytes go to the offsets PackedOrder gives for the chosen order, and each U and V sample serves
// both pixels of its pair.
template <bool kYuy2>
void PackRow(const uint8_t* __restrict y, const uint8_t* __restrict u,
             const uint8_t* __restrict v, uint8_t* __restrict d, int pairs) {
  using O = PackedOrder<kYuy2>;
  for (int i = 0; i < pairs; ++i) {
    d[4 * i + O::y0] = y[2 * i];
    d[4 * i + O::u] = u[i];
    d[4 * i + O::y1] = y[2 * i + 1];
    d[4 * i + O::v] = v[i];
  }
}

// Splits two packed rows into two luma rows and one chroma row. Each chroma sample is the floor of
// the mean of the two rows' samples; for example, U values 100 and 103 give 101.
template <bool kYuy2>
void UnpackRowPair(const uint8_t* __restrict s0, const uint8_t* __restrict s1,
                   uint8_t* __restrict y0, uint8_t* __restrict y1, uint8_t* __restrict u,
                   uint8_t* __restrict v, int pairs) {
  using O = PackedOrder<kYuy2>;
  for (int i = 0; i < pairs; ++i) {
    y0[2 * i] = s0[4 * i + O::y0];
    y0[2 * i + 1] = s0[4 * i + O::y1];
    y1[2 * i] = s1[4 * i + O::y0];
    y1[2 * i + 1] = s1[4 * i + O::y1];
    u[i] = uint8_t((s0[4 * i + O::u] + s1[4 * i + O::u]) >> 1);
    v[i] = uint8_t((s0[4 * i + O::v] + s1[4 * i + O::v]) >> 1);
  }
}

// Writes one blue, green, red pixel. The YuvMath constants are scaled so that the sum is shifted
// right by 13, and Clamp8 limits each channel to a byte.
inline void PutRgb(uint8_t* d, int y, int cu, int cv) {
  const int yy = kYMul * y;
  d[0] = Clamp8((yy + kBU * cu + kBOff) >> 13);
  d[1] = Clamp8((yy + kGU * cu + kGV * cv + kGOff) >> 13);
  d[2] = Clamp8((yy + kRV * cv + kROff) >> 13);
}

// Each group yields two RGB pixels that share its U and V. For an odd width, the last pixel takes
// Y0 and the chroma from the group after the last full pair, so the source row must hold that
// group.
template <bool kYuy2>
void PackedToRgbRow(const uint8_t* __restrict s, uint8_t* __restrict d, int width) {
  using O = PackedOrder<kYuy2>;
  const int pairs = width >> 1;
  for (int i = 0; i < pairs; ++i) {
    const int cu = s[4 * i + O::u], cv = s[4 * i + O::v];
    PutRgb(d + 6 * i, s[4 * i + O::y0], cu, cv);
    PutRgb(d + 6 * i + 3, s[4 * i + O::y1], cu, cv);
  }
  if (width & 1) {
    const uint8_t* p = s + 4 * pairs;
    PutRgb(d + 3 * (width - 1), p[O::y0], p[O::u], p[O::v]);
  }
}

// Each pair of BGR pixels becomes one group in which each pixel keeps its own luma. The chroma is
// the mean of the two TermU or TermV values, centred on 128: for terms -10 and -11, (-21 + 256) >>
// 1 gives 117.
template <bool kYuy2>
void RgbToPackedRow(const uint8_t* __restrict s, uint8_t* __restrict d, int width) {
  using O = PackedOrder<kYuy2>;
  const int pairs = width >> 1;
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* p = s + 6 * i;
    const int b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[3], g1 = p[4], r1 = p[5];
    d[4 * i + O::y0] = uint8_t(Luma(r0, g0, b0));
    d[4 * i + O::y1] = uint8_t(Luma(r1, g1, b1));
    d[4 * i + O::u] = uint8_t((TermU(r0, g0, b0) + TermU(r1, g1, b1) + 256) >> 1);
    d[4 * i + O::v] = uint8_t((TermV(r0, g0, b0) + TermV(r1, g1, b1) + 256) >> 1);
  }
  if (width & 1) {
    // The lone last pixel becomes a pair of its own.
    const uint8_t* p = s + 6 * pairs;
    uint8_t* q = d + 4 * pairs;
    q[O::y0] = q[O::y1] = uint8_t(Luma(p[2], p[1], p[0]));
    q[O::u] = uint8_t(TermU(p[2], p[1], p[0]) + 128);
    q[O::v] = uint8_t(TermV(p[2], p[1], p[0]) + 128);
  }
}

// Swaps bytes 0 and 1 and bytes 2 and 3 of each group, turning Y0 U Y1 V into U Y0 V Y1. The same
// swap converts in either direction.
void SwapRow(const uint8_t* __restrict s, uint8_t* __restrict d, int groups) {
  for (int g = 0; g < groups; ++g) {
    d[4 * g] = s[4 * g + 1];
    d[4 * g + 1] = s[4 * g];
    d[4 * g + 2] = s[4 * g + 3];
    d[4 * g + 3] = s[4 * g + 2];
  }
}

bool NonNegative(int a, int b) { return a >= 0 && b >= 0; }

}  // namespace

void Yuv420_2_YUY2(unsigned char* lpDst, int nDstPitch, int /*nReserved*/, int yDst, int nWidth,
                   int nHeight, unsigned uYuy2, const unsigned char* pY,
                   const unsigned char* pU, const unsigned char* pV, int nYPitch, int nUPitch,
                   int nVPitch, int xSrc, int ySrc) {
  if (!lpDst || !pY || !pU || !pV) return;
  // Rows come in pairs and pixels in pairs.
  if (nWidth <= 0 || nHeight <= 0 || (nWidth & 1) || (nHeight & 1)) return;
  if (yDst < 0 || !NonNegative(xSrc, ySrc)) return;
  // k counts row pairs. For example, nHeight 4 and ySrc 2 read luma rows 2 to 5 and chroma rows 1
  // and 2, and chroma columns start at xSrc / 2.
  for (ptrdiff_t k = 0; k < nHeight / 2; ++k) {
    const ptrdiff_t sy = ySrc + 2 * k;
    const uint8_t* u = pU + (ySrc / 2 + k) * nUPitch + xSrc / 2;
    const uint8_t* v = pV + (ySrc / 2 + k) * nVPitch + xSrc / 2;
    for (int half = 0; half < 2; ++half) {
      const uint8_t* y = pY + (sy + half) * nYPitch + xSrc;
      // Output always starts at column 0 of row yDst + 2k + half; this routine takes no
      // destination column.
      uint8_t* d = lpDst + (yDst + 2 * k + half) * ptrdiff_t(nDstPitch);
      if (uYuy2)
        PackRow<true>(y, u, v, d, nWidth / 2);
      else
        PackRow<false>(y, u, v, d, nWidth / 2);
    }
  }
}

void YUY2_2_Yuv420(unsigned char* pY, unsigned char* pU, unsigned char* pV, int nYPitch,
                   int nUPitch, int nVPitch, int xDst, int yDst, int nWidth, int nHeight,
                   const unsigned char* lpSrc, int nSrcPitch, unsigned uYuy2, int /*nReserved*/,
                   int ySrc) {
  if (!pY || !pU || !pV || !lpSrc) return;
  if (nWidth <= 0 || nHeight <= 0 || (nWidth & 1) || (nHeight & 1)) return;
  if (!NonNegative(xDst, yDst) || ySrc < 0) return;
  // The chroma rectangle must fit in a V row.
  if (ptrdiff_t(xDst / 2) + nWidth / 2 > nVPitch) return;
  // Each pass reads source rows ySrc + 2k and the row after it, from the first byte of each row.
  // They fill luma rows yDst + 2k and yDst + 2k + 1 and chroma row yDst / 2 + k.
  for (ptrdiff_t k = 0; k < nHeight / 2; ++k) {
    const uint8_t* s0 = lpSrc + (ySrc + 2 * k) * ptrdiff_t(nSrcPitch);
    uint8_t* y0 = pY + (yDst + 2 * k) * ptrdiff_t(nYPitch) + xDst;
    uint8_t* u = pU + (yDst / 2 + k) * nUPitch + xDst / 2;
    uint8_t* v = pV + (yDst / 2 + k) * nVPitch + xDst / 2;
    if (uYuy2)
      UnpackRowPair<true>(s0, s0 + nSrcPitch, y0, y0 + nYPitch, u, v, nWidth / 2);
    else
      UnpackRowPair<false>(s0, s0 + nSrcPitch, y0, y0 + nYPitch, u, v, nWidth / 2);
  }
}

// The destination is a bottom-up bitmap and the packed source is top-down.
void YUY2_2_Rgb24(unsigned char* lpBitsDst, int nDstHeight, int nDstPitch, int xDst, int yDst,
                  int nWidth, int nHeight, const unsigned char* lpBitsSrc, int nSrcPitch,
                  unsigned uYuy2, int xSrc, int ySrc) {
  if (!lpBitsDst || !lpBitsSrc) return;
  if (nWidth <= 0 || nHeight <= 0 || nDstHeight <= 0) return;
  if (!NonNegative(xDst, yDst) || !NonNegative(xSrc, ySrc)) return;
  // Rows below the bitmap's bottom would lie before the buffer.
  if (ptrdiff_t(yDst) + nHeight > nDstHeight) return;
  // For example, xSrc 5 gives xPair 4, so the pixel written at xDst is source pixel 4.
  const int xPair = xSrc & ~1;  // the packed rectangle starts on a pixel pair
  // Each destination pixel takes 3 bytes, starting 3 * xDst into the row.
  if ((ptrdiff_t(xDst) + nWidth) * 3 > nDstPitch) return;
  // The packed span from xPair, rounded up to whole 4-byte groups, must fit the source row: xPair
  // 4 and nWidth 5 need (4 + 5 + 1) / 2 * 4 = 20 bytes.
  if ((ptrdiff_t(xPair) + nWidth + 1) / 2 * 4 > nSrcPitch) return;
  for (ptrdiff_t k = 0; k < nHeight; ++k) {
    const uint8_t* s = lpBitsSrc + (ySrc + k) * ptrdiff_t(nSrcPitch) + 2 * xPair;
    uint8_t* d = lpBitsDst + (nDstHeight - 1 - yDst - k) * ptrdiff_t(nDstPitch) + 3 * xDst;
    if (uYuy2)
      PackedToRgbRow<true>(s, d, nWidth);
    else
      PackedToRgbRow<false>(s, d, nWidth);
  }
}

void Rgb24_2_YUY2(unsigned char* lpBitsDst, int nPitchDst, int xDst, int yDst, int cxDst,
                  int nHeight, unsigned uYuy2, const unsigned char* lpBitsSrc, int nSrcHeight,
                  int nPitchSrc, int xSrc, int ySrc) {
  if (!lpBitsDst || !lpBitsSrc) return;
  if (cxDst <= 0 || nHeight <= 0 || nSrcHeight <= 0) return;
  if (!NonNegative(xDst, yDst) || !NonNegative(xSrc, ySrc)) return;
  // The first test counts 2 bytes per packed pixel from xDst. The second counts the whole 3-byte
  // source pixels left in the row after xSrc.
  if ((ptrdiff_t(xDst) + cxDst) * 2 > nPitchDst || nPitchSrc / 3 - xSrc < cxDst) return;
  // An odd count writes a whole last pair, which must fit in the row too.
  const int xPair = xDst & ~1;
  // For example, xDst 3 and cxDst 3 start at xPair 2 and need (2 + 3 + 1) / 2 * 4 = 12 bytes.
  if ((ptrdiff_t(xPair) + cxDst + 1) / 2 * 4 > nPitchDst) return;
  // Source rows above the bitmap's top would lie before the buffer.
  if (ptrdiff_t(ySrc) + nHeight > nSrcHeight) return;
  for (ptrdiff_t k = 0; k < nHeight; ++k) {
    // Source row ySrc + k of the bottom-up bitmap sits nSrcHeight - ySrc - k - 1 rows into the
    // buffer.
    const uint8_t* s = lpBitsSrc + (nSrcHeight - ySrc - k - 1) * ptrdiff_t(nPitchSrc) + 3 * xSrc;
    uint8_t* d = lpBitsDst + (yDst + k) * ptrdiff_t(nPitchDst) + 2 * xPair;
    if (uYuy2)
      RgbToPackedRow<true>(s, d, cxDst);
    else
      RgbToPackedRow<false>(s, d, cxDst);
  }
}

void YV12_Blt_fast(unsigned char* pDstY, unsigned char* pDstU, unsigned char* pDstV,
                   int nDstYPitch, int nDstUPitch, int nDstVPitch, int x, int y, int nWidth,
                   int yEnd, const unsigned char* pSrcY, const unsigned char* pSrcU,
                   const unsigned char* pSrcV, int nSrcYPitch, int nSrcUPitch, int nSrcVPitch,
                   int xSrc, int ySrc) {
  if (!pDstY || !pDstU || !pDstV || !pSrcY || !pSrcU || !pSrcV) return;
  const ptrdiff_t rows = ptrdiff_t(yEnd) - y;
  // Luma rows are copied in pairs, one chroma row per pair.
  if (nWidth <= 0 || rows <= 0 || (rows & 1)) return;
  if (!NonNegative(x, y) || !NonNegative(xSrc, ySrc)) return;
  // Chroma width rounds up, so nWidth 5 copies 3 chroma bytes.
  const size_t chromaWidth = size_t(nWidth / 2 + (nWidth & 1));
  for (ptrdiff_t k = 0; k < rows / 2; ++k) {
    for (int half = 0; half < 2; ++half) {
      // memmove tolerates overlapping rectangles, such as a copy within one picture.
      std::memmove(pDstY + (y + 2 * k + half) * ptrdiff_t(nDstYPitch) + x,
                   pSrcY + (ySrc + 2 * k + half) * ptrdiff_t(nSrcYPitch) + xSrc, size_t(nWidth));
    }
    const ptrdiff_t dRow = y / 2 + k, sRow = ySrc / 2 + k;
    // An odd x rounds the chroma column up (x 3 gives column 2), while chroma rows use y / 2
    // rounded down.
    const int dCol = x / 2 + (x & 1), sCol = xSrc / 2 + (xSrc & 1);
    std::memmove(pDstU + dRow * nDstUPitch + dCol, pSrcU + sRow * nSrcUPitch + sCol, chromaWidth);
    std::memmove(pDstV + dRow * nDstVPitch + dCol, pSrcV + sRow * nSrcVPitch + sCol, chromaWidth);
  }
}

void YUY2_Blt_fast(unsigned char* lpDst, int nDstPitch, int /*nReserved1*/, int /*nReserved2*/,
                   int nWidth, int nHeight, unsigned uDstYuy2, const unsigned char* lpSrc,
                   int nSrcPitch, unsigned uSrcYuy2, int x, int y) {
  if (!lpDst || !lpSrc) return;
  // A packed rectangle starts on and spans whole pixel pairs.
  if (nWidth <= 0 || nHeight <= 0 || (nWidth & 1) || (x & 1)) return;
  if (!NonNegative(x, y)) return;
  // Any non-zero flag means YUY2, so the values 1 and 2 count as the same order.
  const bool same = (uDstYuy2 != 0) == (uSrcYuy2 != 0);
  for (ptrdiff_t r = 0; r < nHeight; ++r) {
    // Source and destination use the same (x, y) and differ only in pitch, at 2 bytes per pixel.
    const uint8_t* s = lpSrc + (y + r) * ptrdiff_t(nSrcPitch) + 2 * ptrdiff_t(x);
    uint8_t* d = lpDst + (y + r) * ptrdiff_t(nDstPitch) + 2 * ptrdiff_t(x);
    if (same)
      std::memmove(d, s, size_t(nWidth) * 2);
    else
      SwapRow(s, d, nWidth / 2);
  }
}
