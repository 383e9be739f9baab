#pragma once
// The individual resampling methods behind the dispatchers. Each validates
// its own rectangles and returns 1 when it wrote, 0 when it refused.
#include "ImageResize.h"

namespace rgbresize {

int DIB_ResizeNear(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeBiLiner(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeConvolve(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeNear8(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeBiLiner8(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeNearY(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeBiLinerY(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeNearUV(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_ResizeBiLinerUV(const IMG_PARAM& s, IMG_PARAM& d);
int DIB_AlphaResizeBiLiner(const IMG_PARAM& s, IMG_PARAM& d);
int StretchMaskResizeBiLiner(const IMG_PARAM& s, IMG_PARAM& d);

}  // namespace rgbresize
