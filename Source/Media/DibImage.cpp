/*
 * Holds a bitmap as two calloc'd blocks, a header with room for a palette and a pixel buffer.
 * Create sizes and fills them, Clear frees them, and Save writes both out as a BMP file through
 * ReplaceFileContent. CopyImage separately packs a frame's planes behind a header supplied by the
 * caller.
 */
#include "DibImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ReplaceFile.h"

namespace {
// The 1 GiB cap keeps the image size inside the 32-bit biSizeImage field and the size_t cast
// below.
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
  // The reuse test compares only width, height and bit count; the pixels already there are kept,
  // not zeroed.
  if (pHeader && pHeader->biWidth == width && pHeader->biHeight == height &&
      pHeader->biBitCount == bits)
    return 1;
  Clear();
  if (width <= 0 || height <= 0 || bits <= 0 || bits > 32) return 0;
  // Rows are padded to 32 bits: width 10 at 24 bits gives (240 + 31) >> 5 = 8 words, so 32 bytes
  // for 30 bytes of pixels.
  const int64_t rowSize = ((int64_t(width) * bits + 31) >> 5) * 4;
  const int64_t imageSize = rowSize * height;
  if (imageSize > kMaxImageBytes) return 0;
  // The palette gets 4 bytes per colour: 8 bits gives 256 entries, 1024 bytes.
  const size_t headerSize = sizeof(BITMAPINFOHEADER) + (bits <= 8 ? size_t(4) << bits : 0);
  pHeader = static_cast<BITMAPINFOHEADER*>(calloc(1, headerSize));
  pBits = static_cast<uint8_t*>(calloc(1, size_t(imageSize) + 4));
  // Either allocation may have succeeded alone; Clear frees whichever did, since free of null does
  // nothing.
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

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

}  // namespace

int DibImage::Save(const char* path) const {
  if (!pHeader || !pBits || nRowSize <= 0) return 0;
  const BITMAPINFOHEADER& h = *pHeader;
  // Never more palette or bits than Create allocated.
  size_t colours = 0;
  if (h.biBitCount <= 8) {
    const size_t all = size_t(1) << h.biBitCount;
    // A nonzero biClrUsed below the full count shortens the palette: 20 at 4 bits is beyond 16, so
    // 16 are written.
    colours = h.biClrUsed && h.biClrUsed < all ? h.biClrUsed : all;
  }
  const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  const size_t imageSize = size_t(std::min<int64_t>(h.biSizeImage, int64_t(nRowSize) * rows));
  const uint32_t infoSize = uint32_t(sizeof(BITMAPINFOHEADER) + 4 * colours);
  std::vector<uint8_t> head;
  head.reserve(14 + infoSize);
  head.push_back('B');
  head.push_back('M');
  // The file size and the pixel offset both count the 14-byte file header plus the info header and
  // palette.
  PutU32(head, uint32_t(14 + infoSize + imageSize));
  PutU16(head, 0);
  PutU16(head, 0);
  PutU32(head, 14 + infoSize);
  PutU32(head, h.biSize);
  PutU32(head, uint32_t(h.biWidth));
  PutU32(head, uint32_t(h.biHeight));
  PutU16(head, h.biPlanes);
  PutU16(head, h.biBitCount);
  PutU32(head, h.biCompression);
  PutU32(head, h.biSizeImage);
  PutU32(head, uint32_t(h.biXPelsPerMeter));
  PutU32(head, uint32_t(h.biYPelsPerMeter));
  PutU32(head, h.biClrUsed);
  PutU32(head, h.biClrImportant);
  const uint8_t* palette = reinterpret_cast<const uint8_t*>(pHeader) + sizeof(BITMAPINFOHEADER);
  head.insert(head.end(), palette, palette + 4 * colours);
  const bool ok = ReplaceFileContent(path ? path : "", [&](int fd) {
    return WriteAllBytes(fd, head.data(), head.size()) && WriteAllBytes(fd, pBits, imageSize);
  });
  return ok ? 1 : 0;
}

void CopyImage(const MEDIA_FRAME* frame, BITMAPINFOHEADER* info) {
  if (!frame || !info) return;
  const YUVImage& img = frame->video.image;
  const int w = img.nWidth;
  const int h = img.nHeight;
  if (w <= 0 || h <= 0) return;
  uint8_t* out = reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
  // A null plane is skipped without moving out, so the planes after it land earlier. Each row is
  // read at its pitch but written packed, rowLength bytes apart.
  auto copyPlane = [&out](const uint8_t* src, int pitch, int rowLength, int rows) {
    if (!src) return;
    for (int r = 0; r < rows; ++r) {
      memcpy(out, src + size_t(r) * size_t(pitch), size_t(rowLength));
      out += rowLength;
    }
  };
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  copyPlane(img.pY, img.nPitchY, w, h);
  copyPlane(img.pU, img.nPitchU, cw, ch);
  copyPlane(img.pV, img.nPitchV, cw, ch);
}
