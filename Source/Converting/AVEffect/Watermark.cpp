/*
 * Builds, resizes and blends YV12 watermarks that carry an alpha plane. MakeWatermarkFrame turns a
 * 32-bit or planar bitmap into such a frame and resamples it to the requested size through
 * ResampleWatermark. AddWaterMark then blends it into a video frame. It uses either a rectangle
 * (BlendRect, clipped on every side) or an alignment position (BlendAligned). Both blends weight
 * each sample by opacity times the watermark's alpha. Chroma samples are blended only on even
 * frame rows, using the alpha of a luma sample in the same row.
 */
#include "Watermark.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "ColorConvert.h"
#include "ResizeGeometry.h"

namespace {

bool Blendable(const MEDIA_FRAME* frame, const MEDIA_FRAME* wm) {
  // Blending needs YV12 on both sides and an alpha plane in the watermark; anything else is
  // skipped without a message.
  return IsYV12Picture(frame) && IsYV12Picture(wm) && wm->video.image.pA;
}

// The blends bound the opacity to 0..100 first, so that α stays in 0..255.
int Alpha(int opacity, uint8_t a) { return opacity * a / 100; }

// Weighted average over 255. Example: opacity 50 and a = 255 give alpha 127; then dst 16 and src
// 235 give (16*128 + 127*235)/255 = 125.
uint8_t Mix(uint8_t dst, uint8_t src, int alpha) { return uint8_t((dst * (255 - alpha) + alpha * src) / 255); }

void CopyPlane(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int width, int rows) {
  for (int r = 0; r < rows; ++r) memcpy(dst + size_t(r) * dstPitch, src + size_t(r) * srcPitch, size_t(width));
}

}  // namespace

MEDIA_FRAME* ResampleWatermark(const MEDIA_FRAME* src, int width, int height) {
  // Returns null unless the source is YV12 with an alpha plane; the new frame is created with an
  // alpha plane.
  if (!IsYV12Picture(src) || !src->video.image.pA) return nullptr;
  MEDIA_FRAME* dst = CreateYV12Frame(width, height, true, true);
  if (!dst) return nullptr;
  const YUVImage& s = src->video.image;
  YUVImage& d = dst->video.image;
  if (s.nWidth == width && s.nHeight == height) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    CopyPlane(d.pY, d.nPitchY, s.pY, s.nPitchY, width, height);
    // The alpha plane is addressed with the luma pitch, here and in the blends.
    CopyPlane(d.pA, d.nPitchY, s.pA, s.nPitchY, width, height);
    CopyPlane(d.pU, d.nPitchU, s.pU, s.nPitchU, cw, ch);
    CopyPlane(d.pV, d.nPitchV, s.pV, s.nPitchV, cw, ch);
  } else {
    // Any other size is resampled by ImageResizeYUV_Ex.
    ImageResizeYUV_Ex(src, dst);
  }
  return dst;
}

namespace {

// The rectangle blend in wide arithmetic, so that no placement overflows.
void BlendRect(MEDIA_FRAME* frame, const MEDIA_FRAME* wm, int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx,
               int64_t sy, int opacity) {
  if (!Blendable(frame, wm) || sx < 0 || sy < 0) return;
  YUVImage& d = frame->video.image;
  const YUVImage& s = wm->video.image;
  // A width or height of -1 stands for the full frame; AddWaterMark rejects it before calling.
  if (w == -1) w = d.nWidth;
  if (h == -1) h = d.nHeight;
  // A negative position drops the part left of or above the frame and starts that far into the
  // watermark. Example: x = -10 with w = 100 blends 90 columns starting at sx + 10.
  if (x < 0) {
    w += x;
    sx -= x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    sy -= y;
    y = 0;
  }
  // The blend is clipped to the frame, to what remains of the watermark past sx and sy, and to the
  // requested size.
  const int64_t cols = std::min({int64_t(d.nWidth) - x, int64_t(s.nWidth) - sx, w});
  const int64_t rows = std::min({int64_t(d.nHeight) - y, int64_t(s.nHeight) - sy, h});
  if (cols <= 0 || rows <= 0) return;
  opacity = std::min(std::max(opacity, 0), 100);
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t dy = y + r, wy = sy + r;
    uint8_t* dY = d.pY + dy * d.nPitchY + x;
    const uint8_t* wY = s.pY + wy * s.nPitchY + sx;
    const uint8_t* wA = s.pA + wy * s.nPitchY + sx;
    for (int64_t c = 0; c < cols; ++c) dY[c] = Mix(dY[c], wY[c], Alpha(opacity, wA[c]));
    // Chroma is updated only on even frame rows, from watermark chroma row wy/2.
    if (dy & 1) continue;
    uint8_t* dU = d.pU + dy / 2 * d.nPitchU;
    uint8_t* dV = d.pV + dy / 2 * d.nPitchV;
    const uint8_t* wU = s.pU + wy / 2 * s.nPitchU;
    const uint8_t* wV = s.pV + wy / 2 * s.nPitchV;
    // Starting at x & 1 makes x + c even, so each chroma sample is blended once. Example: x = 3
    // starts at c = 1, which is chroma column 2.
    for (int64_t c = (x & 1); c < cols; c += 2) {
      const int alpha = Alpha(opacity, wA[c]);
      const int64_t dc = (x + c) / 2, wc = (sx + c) / 2;
      dU[dc] = Mix(dU[dc], wU[wc], alpha);
      dV[dc] = Mix(dV[dc], wV[wc], alpha);
    }
  }
}

// Top-left corner of the watermark for an alignment, from the free space.
void AlignedCorner(int align, int freeX, int freeY, int& x, int& y) {
  // The mapping is: 0 and 5 centre; 2 top centre; 3 top right; 4 middle left; 6 middle right; 7
  // bottom left; 8 bottom centre; 9 bottom right; 1 and any other value top left. Example: free
  // space 1080x520 with align 9 gives the corner (1080,520). Negative free space gives a negative
  // corner.
  x = y = 0;
  switch (align) {
    case 0:
    case 5: x = freeX / 2, y = freeY / 2; break;
    case 2: x = freeX / 2; break;
    case 3: x = freeX; break;
    case 4: y = freeY / 2; break;
    case 6: x = freeX, y = freeY / 2; break;
    case 7: y = freeY; break;
    case 8: x = freeX / 2, y = freeY; break;
    case 9: x = freeX, y = freeY; break;
    default: break;
  }
}

// The watermark's rows but its last; clipped to the frame, so that a
// watermark prepared for a larger picture stays inside the planes.
void BlendAligned(MEDIA_FRAME* frame, const MEDIA_FRAME* wm, int opacity, int align) {
  if (!Blendable(frame, wm)) return;
  YUVImage& d = frame->video.image;
  const YUVImage& s = wm->video.image;
  int x, y;
  AlignedCorner(align, d.nWidth - s.nWidth, d.nHeight - s.nHeight, x, y);
  opacity = std::min(std::max(opacity, 0), 100);
  // A negative corner skips the watermark's leading rows or columns; the end is clipped to the
  // frame.
  const int rowFirst = std::max(0, -y), rowEnd = std::min(s.nHeight - 1, d.nHeight - y);
  const int colFirst = std::max(0, -x), colEnd = std::min(s.nWidth, d.nWidth - x);
  const int chromaRows = (d.nHeight + 1) / 2;
  for (int r = rowFirst; r < rowEnd; ++r) {
    uint8_t* dY = d.pY + ptrdiff_t(y + r) * d.nPitchY;
    const uint8_t* wY = s.pY + ptrdiff_t(r) * s.nPitchY;
    const uint8_t* wA = s.pA + ptrdiff_t(r) * s.nPitchY;
    for (int c = colFirst; c < colEnd; ++c) {
      const int alpha = Alpha(opacity, wA[c]);
      uint8_t& out = dY[x + c];
      // Each term is divided and truncated on its own before they are added.
      out = uint8_t((255 - alpha) * out / 255 + alpha * wY[c] / 255);
    }
    // cr is the frame's chroma row for watermark row r, rounded up for an odd y (y = 3, r = 0
    // gives row 2). Odd rows, and rows outside the chroma plane, are skipped.
    const int cr = (y + 1) / 2 + r / 2;
    if ((r & 1) || cr < 0 || cr >= chromaRows) continue;
    uint8_t* dU = d.pU + ptrdiff_t(cr) * d.nPitchU;
    uint8_t* dV = d.pV + ptrdiff_t(cr) * d.nPitchV;
    const uint8_t* wU = s.pU + ptrdiff_t(r / 2) * s.nPitchU;
    const uint8_t* wV = s.pV + ptrdiff_t(r / 2) * s.nPitchV;
    // Columns start at an even c; the watermark's chroma is read at column c/2.
    for (int c = colFirst + (colFirst & 1); c < colEnd; c += 2) {
      const int alpha = Alpha(opacity, wA[c]);
      const int dc = (x + c) / 2;
      dU[dc] = Mix(dU[dc], wU[c / 2], alpha);
      dV[dc] = Mix(dV[dc], wV[c / 2], alpha);
    }
  }
}

}  // namespace

void AddWaterMarkEx(MEDIA_FRAME* frame, const MEDIA_FRAME* wm, int x, int y, int w, int h, int sx, int sy,
                    int opacity) {
  BlendRect(frame, wm, x, y, w, h, sx, sy, opacity);
}

void AddWaterMark(MEDIA_FRAME* frame, const MEDIA_FRAME* wm, const tagRECT* rect, int opacity, int align) {
  if (!rect) {
    BlendAligned(frame, wm, opacity, align);
    return;
  }
  // An empty or inverted rectangle covers nothing (a width of -1 would
  // otherwise stand for the whole frame).
  const int64_t w = int64_t(rect->right) - rect->left, h = int64_t(rect->bottom) - rect->top;
  if (w <= 0 || h <= 0) return;
  // The rectangle gives the position and size; the blend starts at the watermark's top-left corner
  // and is clipped to both pictures.
  BlendRect(frame, wm, rect->left, rect->top, w, h, 0, 0, opacity);
}

MEDIA_FRAME* ResizeUserWaterImage(int width, int height, MEDIA_FRAME* frame) {
  MEDIA_FRAME* out = ResampleWatermark(frame, width, height);
  // Takes ownership of frame: it is released even when resampling fails, and then the result is
  // null.
  ReleaseYV12Frame(frame);
  return out;
}

bool WatermarkFormatOk(const tagBITMAPINFO* bmi) {
  if (!bmi) return false;
  const tagBITMAPINFOHEADER& h = bmi->bmiHeader;
  // The plane sizes are worked out from width and height.
  if ((h.biBitCount != 32 && h.biBitCount != kWatermarkPlanarBits) || h.biWidth <= 0 || h.biHeight <= 0) {
    printf("Watermark format error BitCount = %d.\r\n", int(h.biBitCount));
    fflush(stdout);
    return false;
  }
  return true;
}

MEDIA_FRAME* MakeWatermarkFrame(const tagBITMAPINFO* bmi, const uint8_t* bits, int bottomUp, int width,
                                int height) {
  if (!WatermarkFormatOk(bmi) || width <= 0 || height <= 0) return nullptr;
  const tagBITMAPINFOHEADER& h = bmi->bmiHeader;
  // Null bits mean the pixels follow the header directly.
  if (!bits) bits = reinterpret_cast<const uint8_t*>(bmi) + sizeof(tagBITMAPINFOHEADER);
  const int W = h.biWidth, H = h.biHeight;
  MEDIA_FRAME* src = CreateYV12Frame(W, H, true, false);
  if (!src) return nullptr;
  YUVImage& img = src->video.image;
  // The 32-bit path converts colour and alpha together, honouring bottomUp.
  if (h.biBitCount == 32) {
    Rgb32_2_yuv420A(img.pY, img.pU, img.pV, img.pA, img.nPitchY, img.nPitchU, img.nPitchV, &h, bits, bottomUp);
  } else {
    // Planar input is packed as Y, V, U, then alpha, with no padding. Example: a 5x3 bitmap has 15
    // luma bytes and 3*2 = 6 bytes per chroma plane, so alpha starts at byte 27.
    const size_t luma = size_t(W) * H, chroma = size_t((W + 1) / 2) * ((H + 1) / 2);
    memcpy(img.pY, bits, luma);
    memcpy(img.pV, bits + luma, chroma);
    memcpy(img.pU, bits + luma + chroma, chroma);
    memcpy(img.pA, bits + luma + 2 * chroma, luma);
  }
  // At the requested size the converted frame is returned as is; otherwise it is resampled and the
  // full-size frame is released.
  if (W == width && H == height) return src;
  return ResizeUserWaterImage(width, height, src);
}
