/*
 * Alpha-blends a decoded sub-picture into a YV12 picture and frees sub-picture copies. The box is
 * clipped to the sub-picture's own planes. Each pixel is moved by the offsets and dropped if it
 * falls outside the picture. Chroma is written only at an even destination row and column, one
 * sample per 2x2 block.
 */
#include <algorithm>
#include <cstdlib>

#include "SubPicture.h"

void WriteSubPic(MEDIA_FRAME* picture, const SubPicFrame* sp) {
  if (!picture || !sp || !sp->pY || !sp->pU || !sp->pV || !sp->pA) return;
  YUVImage& img = picture->video.image;
  const int width = img.nWidth;
  const int height = img.nHeight;
  if (width <= 0 || height <= 0 || !img.pY || !img.pU || !img.pV) return;
  const int chromaPitch = (width + 1) / 2;
  // The source box must lie inside the sub-picture's own planes.
  if (sp->nStride <= 0 || sp->nHeight <= 0 || sp->nBoxLeft < 0 || sp->nBoxTop < 0) return;
  // Example: stride 720, box left 700 and box width 40 give 20 columns, which keeps source reads
  // inside the row.
  const int boxWidth = std::min(sp->nBoxWidth, sp->nStride - sp->nBoxLeft);
  const int boxHeight = std::min(sp->nBoxHeight, sp->nHeight - sp->nBoxTop);
  for (int i = 0; i < boxHeight; ++i) {
    const int d = sp->nBoxTop + sp->nOffsetY + i;
    if (d < 0 || d >= height) continue;
    const size_t srcRow = size_t(sp->nBoxTop + i) * size_t(sp->nStride);
    for (int j = 0; j < boxWidth; ++j) {
      const int e = sp->nBoxLeft + sp->nOffsetX + j;
      if (e < 0 || e >= width) continue;
      const size_t src = srcRow + size_t(sp->nBoxLeft + j);
      const uint8_t a = sp->pA[src];
      if (a == 0) continue;
      // Alpha 255 replaces the pixel and 128 mixes roughly half of each; alpha 0 was skipped
      // above.
      const float x = float(a) / 255.0f;
      uint8_t& y = img.pY[size_t(d) * size_t(width) + size_t(e)];
      y = uint8_t(float(sp->pY[src]) * x + float(y) * (1.0f - x));
      if ((d & 1) == 0 && (e & 1) == 0) {
        const size_t c = size_t(d / 2) * size_t(chromaPitch) + size_t(e / 2);
        img.pU[c] = uint8_t(float(sp->pU[src]) * x + float(img.pU[c]) * (1.0f - x));
        img.pV[c] = uint8_t(float(sp->pV[src]) * x + float(img.pV[c]) * (1.0f - x));
      }
    }
  }
}

void ReleaseSubPicFrame(SubPicFrame* sp) {
  if (!sp) return;
  free(sp->pY);
  free(sp->pU);
  free(sp->pV);
  free(sp->pA);
  free(sp);
}
