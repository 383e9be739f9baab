/*
 * Owns a DIB as two heap blocks: a header, with palette room at 8 bits or fewer, and the pixel
 * bits. Create sizes the blocks and Clear frees them. CopyImage packs a frame's planar YUV pixels
 * into the memory directly after a BITMAPINFOHEADER.
 */
#include "DibImage.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int64_t kMaxImageBytes = int64_t(1) << 30;
}

DibImage::~DibImage() { Clear(); }

void DibImage::Clear() {
  free(pBits);
  free(pHeader);
  pBits = nullptr;
  pHeader = nullptr;
  nRowSize = 0;
}

int DibImage::Create(int width, int height, int bits) {
  // The same size and depth keeps the existing blocks and their pixels untouched.
  if (pHeader && pHeader->biWidth == width && pHeader->biHeight == height &&
      pHeader->biBitCount == bits)
    return 1;
  Clear();
  if (width <= 0 || height <= 0 || bits <= 0 || bits > 32) return 0;
  // Rows are padded to whole 4-byte words: width 3 at 24 bits gives (72+31)>>5 = 3 words, or 12
  // bytes.
  const int64_t rowSize = ((int64_t(width) * bits + 31) >> 5) * 4;
  const int64_t imageSize = rowSize * height;
  if (imageSize > kMaxImageBytes) return 0;
  // A palette of 2^bits RGBQUADs for depths up to 8, for example 1024 bytes at 8 bits.
  const size_t headerSize = sizeof(BITMAPINFOHEADER) + (bits <= 8 ? size_t(4) << bits : 0);
  pHeader = static_cast<BITMAPINFOHEADER*>(calloc(1, headerSize));
  pBits = static_cast<uint8_t*>(calloc(1, size_t(imageSize) + 4));
  if (!pHeader || !pBits) {
    Clear();
    return 0;
  }
  pHeader->biSize = sizeof(BITMAPINFOHEADER);
  pHeader->biWidth = width;
  pHeader->biHeight = height;
  pHeader->biPlanes = 1;
  pHeader->biBitCount = uint16_t(bits);
  pHeader->biSizeImage = uint32_t(imageSize);
  nRowSize = int32_t(rowSize);
  return 1;
}

void CopyImage(const MEDIA_FRAME* frame, BITMAPINFOHEADER* info) {
  if (!frame || !info) return;
  const YUVImage& img = frame->video.image;
  const int w = img.nWidth;
  const int h = img.nHeight;
  if (w <= 0 || h <= 0) return;
  uint8_t* out = reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
  // Copies rowLength bytes per row and leaves out the pitch padding; a null plane is skipped
  // without advancing out.
  auto copyPlane = [&out](const uint8_t* src, int pitch, int rowLength, int rows) {
    if (!src) return;
    for (int r = 0; r < rows; ++r) {
      memcpy(out, src + size_t(r) * size_t(pitch), size_t(rowLength));
      out += rowLength;
    }
  };
  // Chroma planes are half size, rounded up: a 5x3 frame has 3x2 U and V planes.
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  copyPlane(img.pY, img.nPitchY, w, h);
  copyPlane(img.pU, img.nPitchU, cw, ch);
  copyPlane(img.pV, img.nPitchV, cw, ch);
}
