#pragma once
// Output geometry of the video effect processor: how a picture is fitted
// into a target size, and the YV12 plane resamplers over the `rgb` library.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "Export.h"
#include "ImageResize.h"
#include "PlaneLayout.h"
#include "PortTypes.h"

enum IMAGE_RESIZE_METHOD : int32_t {
  IMAGE_RESIZE_STRETCH = 0,
  IMAGE_RESIZE_FIT = 1,        // letter box or pillar box
  IMAGE_RESIZE_FIT_16_9 = 2,   // fit after widening the size to 16:9
  IMAGE_RESIZE_FIT_4_3 = 3,    // fit after widening the size to 4:3
  IMAGE_RESIZE_FIT_KEEP = 4,   // as 1
  IMAGE_RESIZE_CROP_FILL = 5,  // crop the source so that it fills the target
};

struct RESIZE_PARAM {
  int32_t nWidth;          // 0: no fixed target size
  int32_t nHeight;
  int32_t nInterpolation;  // IMAGE_INTERPOLATION
  int32_t nResizeMethod;   // IMAGE_RESIZE_METHOD
};

// Shrinks the rectangle to the largest centred one of aspect cx:cy (after the
// widening of methods 2 and 3); methods 0 and 5 and an empty size leave it.
MV_EXPORT void ResizeRect(tagRECT* rect, int cx, int cy, int method);

// Fills both descriptions for resampling `rect` of a W x H source (the whole
// picture when rect's left equals its right) into an outW x outH target.
MV_EXPORT void CalcResizeParam(IMG_PARAM& src, IMG_PARAM& dst, int aspectX, int aspectY,
                               int width, int height, const tagRECT* rect, int outWidth,
                               int outHeight, int method);

// The source rectangle of one frame into the target rectangle of another.
MV_EXPORT void ImageResizeYUV(const IMG_PARAM& src, const MEDIA_FRAME* srcFrame,
                              const IMG_PARAM& dst, MEDIA_FRAME* dstFrame,
                              IMAGE_INTERPOLATION method);
// All four planes of a frame with alpha into another of any size, bilinear.
MV_EXPORT void ImageResizeYUV_Ex(const MEDIA_FRAME* srcFrame, MEDIA_FRAME* dstFrame);
// One whole plane; sizes in luma pixels for both.
MV_EXPORT void ResizeY(uint8_t* dst, int dstWidth, int dstHeight, int dstPitch, const uint8_t* src,
                       int srcWidth, int srcHeight, int srcPitch, IMAGE_INTERPOLATION method);
MV_EXPORT void ResizeUV(uint8_t* dst, int dstWidth, int dstHeight, int dstPitch, const uint8_t* src,
                        int srcWidth, int srcHeight, int srcPitch, IMAGE_INTERPOLATION method);

// trunc(v) as an int, saturated: sizes worked out from a file's aspect
// values must not overflow.
int TruncToInt(double v);
