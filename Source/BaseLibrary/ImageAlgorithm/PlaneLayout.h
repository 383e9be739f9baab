#pragma once
// Plane descriptions for the resamplers, and a 4:2:0 picture resampled into
// a buffer of its own with the picture's planes then pointed there.
#include <cstddef>
#include <cstdint>

#include "ImageResize.h"
#include "PortTypes.h"

// An 8-bit plane of width x height, rows `pitch` bytes apart, with
// rectangle r; no bits yet.
inline void DescribePlane(IMG_PARAM& p, int width, int height, int pitch, const tagRECT& r) {
  p = IMG_PARAM{};
  p.nWidth = width;
  p.nHeight = height;
  p.nPitch = pitch;
  p.nBitCount = 8;
  p.x = r.left;
  p.y = r.top;
  p.cx = r.right - r.left;
  p.cy = r.bottom - r.top;
}
inline void DescribePlane(IMG_PARAM& p, int width, int height, const tagRECT& r) {
  DescribePlane(p, width, height, width, r);
}

// A width x height 4:2:0 picture in YV12 order from `bits`: the luma plane,
// then V, then U, chroma rows (width + 1) / 2 bytes, (height + 1) / 2 rows.
struct Yv12Layout {
  Yv12Layout(uint8_t* bits, int w, int h)
      : width(w), height(h), pitchC((w + 1) / 2), y(bits), v(y + LumaBytes(w, h)), u(v + ChromaBytes(w, h)) {}
  static size_t LumaBytes(int w, int h) { return size_t(w) * size_t(h); }
  static size_t ChromaBytes(int w, int h) { return size_t((w + 1) / 2) * size_t((h + 1) / 2); }
  static size_t Bytes(int w, int h) { return LumaBytes(w, h) + 2 * ChromaBytes(w, h); }

  // Points a picture with YUVImage's fields at these planes.
  template <class Image>
  void PointAt(Image& image) const {
    image.nWidth = width;
    image.nHeight = height;
    image.pY = y;
    image.pV = v;
    image.pU = u;
    image.nPitchY = width;
    image.nPitchU = pitchC;
    image.nPitchV = pitchC;
  }

  int width, height, pitchC;
  uint8_t *y, *v, *u;
};

// Resamples rectangle src of picture `from` into rectangle dst of the
// layout and points `to` at it (which may be `from` itself); false, and `to`
// left as it was, when the resampler refused.
template <class Image>
bool ResizeYv12Into(const Image& from, const IMG_PARAM& src, const Yv12Layout& out, const IMG_PARAM& dst,
                    IMAGE_INTERPOLATION method, Image& to) {
  if (!ImageResizeYV12(src, from.pY, from.pU, from.pV, from.nPitchY, from.nPitchU, from.nPitchV, dst, out.y, out.u,
                       out.v, out.width, out.pitchC, out.pitchC, method))
    return false;
  out.PointAt(to);
  return true;
}
