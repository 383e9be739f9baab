// The exported resamplers: pick a method by IMAGE_INTERPOLATION.
#include "ImageResize.h"
#include "ResizeMethods.h"

using namespace rgbresize;

// Default and bilinear both go to the 32-bit bilinear resampler, nearest and convolve to their own
// methods. The chosen method's 1 or 0 is passed straight back.
int ImageResize(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method) {
  switch (method) {
    case IMAGE_INTERPOLATION_DEFAULT:
    case IMAGE_INTERPOLATION_BILINEAR:
      return DIB_ResizeBiLiner(src, dst);
    case IMAGE_INTERPOLATION_NEAREST:
      return DIB_ResizeNear(src, dst);
    case IMAGE_INTERPOLATION_CONVOLVE:
      return DIB_ResizeConvolve(src, dst);
  }
  // Reached only for a method value that no case lists. Nothing is written to dst and the caller
  // gets 0.
  return 0;
}

// The luma plane has only bilinear and nearest resamplers. Convolve and any other value return 0
// without writing.
int ImageResizeY(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method) {
  switch (method) {
    case IMAGE_INTERPOLATION_DEFAULT:
    case IMAGE_INTERPOLATION_BILINEAR:
      return DIB_ResizeBiLinerY(src, dst);
    case IMAGE_INTERPOLATION_NEAREST:
      return DIB_ResizeNearY(src, dst);
    default:
      return 0;
  }
}

// Chroma planes carry luma-sized rectangles that the chroma code halves. As with luma, only
// bilinear and nearest are offered, and anything else returns 0.
int ImageResizeUV(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method) {
  switch (method) {
    case IMAGE_INTERPOLATION_DEFAULT:
    case IMAGE_INTERPOLATION_BILINEAR:
      return DIB_ResizeBiLinerUV(src, dst);
    case IMAGE_INTERPOLATION_NEAREST:
      return DIB_ResizeNearUV(src, dst);
    default:
      return 0;
  }
}

// The bilinear choice reads rows bottom-up and needs the rectangle inside nHeight. The nearest
// choice reads rows top-down, so the two methods address rows in opposite orders.
int ImageResize8(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method) {
  switch (method) {
    case IMAGE_INTERPOLATION_DEFAULT:
    case IMAGE_INTERPOLATION_BILINEAR:
      return DIB_ResizeBiLiner8(src, dst);
    case IMAGE_INTERPOLATION_NEAREST:
      return DIB_ResizeNear8(src, dst);
    default:
      return 0;
  }
}

// The method argument is ignored, so every call resamples bilinearly.
int ImageAlphaResize(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION /*method*/) {
  return DIB_AlphaResizeBiLiner(src, dst);
}

int ImageStretchMask(const IMG_PARAM& src, IMG_PARAM& dst) {
  return StretchMaskResizeBiLiner(src, dst);
}

int ImageResizeYV12(const IMG_PARAM& src, const unsigned char* pSrcY, const unsigned char* pSrcU,
                    const unsigned char* pSrcV, int nSrcYPitch, int nSrcUPitch, int nSrcVPitch,
                    const IMG_PARAM& dst, unsigned char* pDstY, unsigned char* pDstU,
                    unsigned char* pDstV, int nDstYPitch, int nDstUPitch, int nDstVPitch,
                    IMAGE_INTERPOLATION method) {
  // Checked up front so that nothing is written when the destination is too small. The per-plane
  // resamplers divide by one less than each destination side.
  if (dst.cx < 2 || dst.cy < 2) return 0;
  // The sources are only read; IMG_PARAM has one pointer type for both sides.
  auto plane = [](const IMG_PARAM& geometry, const unsigned char* bits, int pitch) {
    // Each plane gets the shared rectangle but its own pointer and pitch.
    IMG_PARAM p = geometry;
    p.pBits = const_cast<unsigned char*>(bits);
    p.nPitch = pitch;
    return p;
  };
  const IMG_PARAM sy = plane(src, pSrcY, nSrcYPitch), su = plane(src, pSrcU, nSrcUPitch),
                  sv = plane(src, pSrcV, nSrcVPitch);
  IMG_PARAM dy = plane(dst, pDstY, nDstYPitch), du = plane(dst, pDstU, nDstUPitch),
            dv = plane(dst, pDstV, nDstVPitch);
  // All three planes are attempted even when an earlier one fails. A 0 result can therefore leave
  // some planes already rewritten.
  const int y = ImageResizeY(sy, dy, method);
  const int u = ImageResizeUV(su, du, method);
  const int v = ImageResizeUV(sv, dv, method);
  // Success only when every plane was written.
  return y && u && v ? 1 : 0;
}
