#pragma once
// Watermark pictures: bitmaps with alpha turned into YV12 frames with an
// alpha plane, and their blending over a picture by rectangle or by one of
// nine aligned positions. α = opacity × alpha / 100.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "Export.h"
#include "PortTypes.h"

// Left, top, right, bottom as fractions of the output picture.
struct tagFRECT {
  float left;
  float top;
  float right;
  float bottom;
};

// The user watermark as the slideshow carries it; points to what it does
// not own.
struct UserWatermarkParam {
  tagFRECT rtPlace;
  int32_t nOpacity;  // percent
  tagBITMAPINFO* pbmi;
  uint8_t* pBits;
};

struct WatermarkParam {
  void* pSourceID;
  wchar_t szSourceName[512];
  tagRECT rtPlace;  // pixels of the source picture
  int32_t nOpacity;
  tagBITMAPINFO* pbmi;
  uint8_t* pBits;
  int32_t nAlign;  // below 1: the rectangle places it
};

// Bit count of a watermark whose bits are planar Y, V, U and alpha.
constexpr uint16_t kWatermarkPlanarBits = 20;

// With a rectangle: the rectangle blend at its top-left. Without: the
// watermark at an aligned position (0 and 5 centred, 1..9 the 3 × 3 grid
// from the top left, others top left), clipped to the frame; the watermark's
// last row is not drawn.
MV_EXPORT void AddWaterMark(MEDIA_FRAME* frame, const MEDIA_FRAME* wm, const tagRECT* rect, int opacity,
                            int align);
// Blends up to w × h pixels of the watermark from (sx, sy) at (x, y); -1 for
// w or h means the frame's size. Parts left of or above the frame are
// skipped; nothing is blended outside either picture.
MV_EXPORT void AddWaterMarkEx(MEDIA_FRAME* frame, const MEDIA_FRAME* wm, int x, int y, int w, int h, int sx,
                              int sy, int opacity);
// A new frame with alpha of the given size resampled from the given one,
// which is released. Null (and the frame released) when the size is refused.
MV_EXPORT MEDIA_FRAME* ResizeUserWaterImage(int width, int height, MEDIA_FRAME* frame);

// Inside the library: the bitmap (32-bit with alpha, or planar) converted
// and resampled to width × height; rows bottom-up for a non-zero order.
// Null when the bitmap is refused (the format message is printed) or a
// size is not positive.
MEDIA_FRAME* MakeWatermarkFrame(const tagBITMAPINFO* bmi, const uint8_t* bits, int bottomUp, int width,
                                int height);
// All four planes of a frame with alpha at another size (a copy at the
// same size); null when refused. The source stays the caller's.
MEDIA_FRAME* ResampleWatermark(const MEDIA_FRAME* frame, int width, int height);
// Whether the header is one MakeWatermarkFrame takes; prints the format
// message when it is not.
bool WatermarkFormatOk(const tagBITMAPINFO* bmi);
