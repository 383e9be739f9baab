#pragma once
// Resamplers: scale a rectangle of one picture into a rectangle of another,
// mapping corner onto corner, in 12-bit fixed point. 32-bit pictures, 8-bit
// bilinear pictures and masks are bottom-up; YUV planes and 8-bit nearest
// pictures are top-down. Each routine returns 1 when it wrote the
// destination rectangle, 0 when it refused (and wrote nothing).
#include <cstdint>

#include "Export.h"

struct IMG_PARAM {
  unsigned char* pBits;  // first row in memory
  int32_t nWidth;        // picture width (not read)
  int32_t nHeight;       // picture height, locates rows of bottom-up pictures
  int32_t nPitch;        // bytes from one memory row to the next
  int32_t nBitCount;     // 8 for planes and masks, 32 for 32-bit pictures
  int32_t x;             // rectangle left
  int32_t y;             // rectangle top, counted from the top of the picture
  int32_t cx;            // rectangle width
  int32_t cy;            // rectangle height
};

enum IMAGE_INTERPOLATION : int32_t {
  IMAGE_INTERPOLATION_DEFAULT = 0,  // bilinear
  IMAGE_INTERPOLATION_NEAREST = 1,
  IMAGE_INTERPOLATION_BILINEAR = 2,
  IMAGE_INTERPOLATION_CONVOLVE = 3,  // 32-bit pictures only
};

// 32-bit pictures: bilinear, nearest or cubic convolution.
MV_EXPORT int ImageResize(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method);
// A luma plane; bytes left and right of the destination rectangle become 16.
MV_EXPORT int ImageResizeY(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method);
// A chroma plane described by luma-sized rectangles.
MV_EXPORT int ImageResizeUV(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method);
// 8-bit pictures (bottom-up for bilinear, top-down for nearest).
MV_EXPORT int ImageResize8(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method);
// Blends a 32-bit picture by its alpha onto a 32-bit picture (bilinear).
MV_EXPORT int ImageAlphaResize(const IMG_PARAM& src, IMG_PARAM& dst, IMAGE_INTERPOLATION method);
// Turns an 8-bit mask into the alpha of a 32-bit picture (bilinear).
MV_EXPORT int ImageStretchMask(const IMG_PARAM& src, IMG_PARAM& dst);
MV_EXPORT int StretchMaskResizeNear(const IMG_PARAM& src, IMG_PARAM& dst);
// Luma plane, mean of the four nearest samples.
MV_EXPORT int DIB_ResizeBiLinerY_Simulate(const IMG_PARAM& src, IMG_PARAM& dst);

// A whole 4:2:0 picture: the descriptions give the geometry in luma pixels,
// the planes and pitches are passed on their own.
MV_EXPORT int ImageResizeYV12(const IMG_PARAM& src, const unsigned char* pSrcY,
                              const unsigned char* pSrcU, const unsigned char* pSrcV,
                              int nSrcYPitch, int nSrcUPitch, int nSrcVPitch,
                              const IMG_PARAM& dst, unsigned char* pDstY, unsigned char* pDstU,
                              unsigned char* pDstV, int nDstYPitch, int nDstUPitch,
                              int nDstVPitch, IMAGE_INTERPOLATION method);
