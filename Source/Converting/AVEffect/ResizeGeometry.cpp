/*
 * Works out source and target rectangles from a picture's size, display aspect and resize method,
 * then hands them to DescribePlane. ResizeRect does the aspect arithmetic for both sides:
 * CalcResizeParam shrinks the target for the fit methods and the source for crop-fill. The rest
 * adapts YV12 frames and bare planes to the rgb library's Y and UV resamplers.
 */
#include "ResizeGeometry.h"

#include <cmath>

int TruncToInt(double v) {
  // NaN fails both tests and gives 0; -3e9 gives INT32_MIN, 3e9 gives INT32_MAX, and -1.7
  // truncates to -1.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return int(v);
}

namespace {

IMG_PARAM Plane(const uint8_t* bits, int width, int height, int pitch) {
  IMG_PARAM p{};
  p.pBits = const_cast<uint8_t*>(bits);
  p.nWidth = width;
  p.nHeight = height;
  p.nPitch = pitch;
  p.nBitCount = 8;
  p.cx = width;
  p.cy = height;
  return p;
}

}  // namespace

void ResizeRect(tagRECT* rect, int cx, int cy, int method) {
  if (!rect || cx == 0 || cy == 0 || method == IMAGE_RESIZE_STRETCH || method == IMAGE_RESIZE_CROP_FILL)
    return;
  // Wide products: aspect sizes come from files and may be large.
  __int128 x = cx, y = cy;
  if (method == IMAGE_RESIZE_FIT_16_9) {
    // Widening only ever enlarges one side: 1920 x 800 becomes 1920 x 1080, and 4 x 3 becomes 5 x
    // 3 by integer division.
    if (y * 16 < x * 9)
      y = x * 9 / 16;
    else
      x = y * 16 / 9;
  } else if (method == IMAGE_RESIZE_FIT_4_3) {
    if (y * 4 < x * 3)
      y = x * 3 / 4;
    else
      x = y * 4 / 3;
  }
  if (x == 0 || y == 0) return;
  const __int128 w = int64_t(rect->right) - rect->left;
  const __int128 h = int64_t(rect->bottom) - rect->top;
  // Compares x:y with w:h by cross-multiplying. For a 1920 x 1080 rect and 4:3, 4*1080 < 3*1920,
  // so d = (1920 - 1440) / 2 = 240 and the rect becomes left 240, right 1680. A wider aspect trims
  // top and bottom instead, and equal shapes leave the rect unchanged.
  if (x * h < y * w) {
    const int d = int((w - x * h / y) >> 1);
    rect->left += d;
    rect->right -= d;
  } else if (x * h > y * w) {
    const int d = int((h - y * w / x) >> 1);
    rect->top += d;
    rect->bottom -= d;
  }
}

void CalcResizeParam(IMG_PARAM& src, IMG_PARAM& dst, int ax, int ay, int width, int height,
                     const tagRECT* rect, int outWidth, int outHeight, int method) {
  if (!rect) return;
  tagRECT s = *rect;
  if (s.left == s.right) s = tagRECT{0, 0, width, height};
  tagRECT t{0, 0, outWidth, outHeight};
  const bool aspect = ax != 0 && ay != 0 && width > 0 && height > 0;
  if (method == IMAGE_RESIZE_CROP_FILL) {
    // The target stays the whole output, and the source is cut to the output's shape in source
    // pixels. For 720 x 576 at 4:3 into 1280 x 720, cy = 768 and ResizeRect sets the source to top
    // 72, bottom 504.
    const int cy = aspect ? TruncToInt(double(outHeight) * ax / ay * height / width + 0.5) : outHeight;
    ResizeRect(&s, outWidth, cy, IMAGE_RESIZE_FIT);
  } else {
    int fx = s.right - s.left, fy = s.bottom - s.top;
    if (aspect) {
      // The rect's share of the picture times ax or ay, scaled by 1000 to keep the ratio precise.
      // For the whole 720 x 576 picture at 16:9 this gives 16000:9000, which letterboxes a 1920 x
      // 1440 target to top 180, bottom 1260.
      fx = TruncToInt(double(fx) / width * ax * 1000 + 0.5);
      fy = TruncToInt(double(fy) / height * ay * 1000 + 0.5);
    }
    ResizeRect(&t, fx, fy, method);
  }
  DescribePlane(src, width, height, s);
  DescribePlane(dst, outWidth, outHeight, t);
}

void ImageResizeYUV(const IMG_PARAM& src, const MEDIA_FRAME* sf, const IMG_PARAM& dst, MEDIA_FRAME* df,
                    IMAGE_INTERPOLATION method) {
  if (!IsYV12Picture(sf) || !IsYV12Picture(df)) return;
  const YUVImage& s = sf->video.image;
  YUVImage& d = df->video.image;
  ImageResizeYV12(src, s.pY, s.pU, s.pV, s.nPitchY, s.nPitchU, s.nPitchV, dst, d.pY, d.pU, d.pV, d.nPitchY,
                  d.nPitchU, d.nPitchV, method);
}

namespace {

using PlaneResizer = int (*)(const IMG_PARAM&, IMG_PARAM&, IMAGE_INTERPOLATION);

void ResizePlane(PlaneResizer resize, uint8_t* dst, int dw, int dh, int dp, const uint8_t* src, int sw, int sh,
                 int sp, IMAGE_INTERPOLATION method) {
  if (!dst || !src) return;
  const IMG_PARAM s = Plane(src, sw, sh, sp);
  IMG_PARAM d = Plane(dst, dw, dh, dp);
  resize(s, d, method);
}

}  // namespace

void ResizeY(uint8_t* dst, int dw, int dh, int dp, const uint8_t* src, int sw, int sh, int sp,
             IMAGE_INTERPOLATION method) {
  ResizePlane(ImageResizeY, dst, dw, dh, dp, src, sw, sh, sp, method);
}

void ResizeUV(uint8_t* dst, int dw, int dh, int dp, const uint8_t* src, int sw, int sh, int sp,
              IMAGE_INTERPOLATION method) {
  ResizePlane(ImageResizeUV, dst, dw, dh, dp, src, sw, sh, sp, method);
}

void ImageResizeYUV_Ex(const MEDIA_FRAME* sf, MEDIA_FRAME* df) {
  if (!IsYV12Picture(sf) || !IsYV12Picture(df)) return;
  const YUVImage& s = sf->video.image;
  YUVImage& d = df->video.image;
  // Planes are treated as packed: the width serves as the pitch for luma and alpha, and the
  // rounded-up half width serves for chroma; the frames' nPitch fields are not read. Alpha is
  // resampled only when both frames have it.
  const int sc = (s.nWidth + 1) / 2, dc = (d.nWidth + 1) / 2;
  const auto m = IMAGE_INTERPOLATION_BILINEAR;
  ResizeY(d.pY, d.nWidth, d.nHeight, d.nWidth, s.pY, s.nWidth, s.nHeight, s.nWidth, m);
  if (d.pA && s.pA) ResizeY(d.pA, d.nWidth, d.nHeight, d.nWidth, s.pA, s.nWidth, s.nHeight, s.nWidth, m);
  ResizeUV(d.pU, d.nWidth, d.nHeight, dc, s.pU, s.nWidth, s.nHeight, sc, m);
  ResizeUV(d.pV, d.nWidth, d.nHeight, dc, s.pV, s.nWidth, s.nHeight, sc, m);
}
