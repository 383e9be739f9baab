/*
 * Deinterlaces a YV12 picture frame in place. One line rule is applied to the Y plane at full
 * size, then to U and V at half the width and height, rounded up. Any other style, kind of frame
 * or size leaves the frame as it is.
 */
#include "Deinterlace.h"

#include <cstring>

namespace {

void DeinterlacePlane(uint8_t* plane, int rowLength, int rows, int style) {
  if (!plane || rowLength <= 0 || rows <= 0) return;
  const size_t len = size_t(rowLength);
  // Rows are taken as packed exactly rowLength bytes apart. average writes row i from rows i-1 and
  // i+1, so every caller keeps i between 1 and rows-2.
  auto row = [&](int i) { return plane + size_t(i) * len; };
  auto average = [&](int i) {
    uint8_t* dst = row(i);
    const uint8_t* above = row(i - 1);
    const uint8_t* below = row(i + 1);
    // The sum is done in int and halved by shifting, so it truncates: 255 and 254 give 254.
    for (size_t x = 0; x < len; ++x) dst[x] = uint8_t((above[x] + below[x]) >> 1);
  };
  switch (style) {
    case DEINTERLACE_DOUBLE_EVEN:
      // With an odd row count the last even row has no odd partner below it and stays as it is.
      for (int i = 1; i < rows; i += 2) memcpy(row(i), row(i - 1), len);
      break;
    case DEINTERLACE_DOUBLE_ODD:
      for (int i = 1; i < rows; i += 2) memcpy(row(i - 1), row(i), len);
      break;
    case DEINTERLACE_BLEND_ODD:
      for (int i = 1; i < rows - 1; i += 2) average(i);
      break;
    case DEINTERLACE_BLEND_EVEN:
      // Blending starts at row 2 because row 0 has no row above it. With 5 rows only row 2
      // changes, and row 4 stays as it is.
      for (int i = 2; i < rows - 1; i += 2) average(i);
      break;
    default:
      break;
  }
}

}  // namespace

void DeinterlaceImage(MEDIA_FRAME* frame, DEINTERLACE_STYLE style) {
  if (!frame || style < DEINTERLACE_DOUBLE_EVEN || style > DEINTERLACE_BLEND_EVEN) return;
  if (frame->nType != MEDIA_FRAME_VIDEO || frame->video.nKind != MEDIA_FRAME_KIND_PICTURE) return;
  YUVImage& img = frame->video.image;
  const int w = img.nWidth;
  const int h = img.nHeight;
  if (w <= 0 || h <= 0) return;
  // Rounding up keeps the last chroma column and row: a width of 129 gives 65 chroma bytes per
  // row.
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  DeinterlacePlane(img.pY, w, h, style);
  DeinterlacePlane(img.pU, cw, ch, style);
  DeinterlacePlane(img.pV, cw, ch, style);
}
