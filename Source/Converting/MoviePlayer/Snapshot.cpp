/*
 * Writes a YUV 4:2:0 picture to a 24-bit BMP file. Each of the three public entry points turns its
 * own input into Y, U and V plane pointers with strides and hands them to SavePlanes. SavePlanes
 * makes the image, converts the planes into it and saves it. Input with a null pointer, or an
 * image that cannot be created, writes nothing.
 */
#include <cstddef>

#include "ColorConvert.h"
#include "DecoderHub/MediaFrame.h"
#include "DibImage.h"
#include "YuvToRgb.h"

namespace {

// The one writer under the three entry points: converts with each plane's
// own stride, so padded pictures do not shear.
void SavePlanes(const char* path, int width, int height, const unsigned char* y, const unsigned char* u,
                const unsigned char* v, int yPitch, int uPitch, int vPitch) {
  if (!path || !y || !u || !v) return;
  DibImage image;
  if (!image.Create(width, height, 24)) return;
  Yuv420_2_rgb24(image.pHeader, image.pBits, y, u, v, yPitch, uPitch, vPitch);
  image.Save(path);
}

}  // namespace

void SaveYV12_2_BMP(const char* path, int width, int height, unsigned char* y, unsigned char* u, unsigned char* v,
                    int, int, int) {
  // Tightly packed planes: each chroma row is half the width, rounded up, so a width of 5 gives a
  // chroma stride of 3.
  SavePlanes(path, width, height, y, u, v, width, (width + 1) / 2, (width + 1) / 2);
}

void SaveYUVImage(const YUVImage* picture, const char* path) {
  if (!picture) return;
  SavePlanes(path, picture->nWidth, picture->nHeight, picture->pY, picture->pU, picture->pV, picture->nPitchY,
             picture->nPitchU, picture->nPitchV);
}

void SaveImage(tagBITMAPINFO* header, const char* path) {
  if (!header) return;
  const int w = header->bmiHeader.biWidth, h = header->bmiHeader.biHeight;
  // A negative (top-down) height also writes nothing.
  if (w <= 0 || h <= 0) return;
  unsigned char* y = reinterpret_cast<unsigned char*>(header) + sizeof(tagBITMAPINFOHEADER);
  // The planes follow each other with no padding. For 5 x 3: cw = 3 and ch = 2, so V starts 15
  // bytes after Y and U starts 6 bytes after V.
  const size_t cw = size_t(w + 1) / 2, ch = size_t(h + 1) / 2;
  unsigned char* v = y + size_t(w) * size_t(h);
  unsigned char* u = v + cw * ch;
  SavePlanes(path, w, h, y, u, v, w, int(cw), int(cw));
}
