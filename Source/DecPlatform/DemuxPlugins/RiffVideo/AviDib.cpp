/*
 * Converts packed bitmap pixels to 24-bit rows, sizes bitmap images and matches a FourCC against a
 * fixed codec list. DibImageSize and WriteToRgb24 share RowBytes, so both count rows padded to
 * whole 32-bit words. WriteToRgb24 reads 1-, 4- and 8-bit pixels through the colour table after
 * the header, and reads 16- and 32-bit pixels directly. The defaulted destructors release nothing
 * the two holder pointers refer to.
 */
#include "AviDib.h"

#include <cstdlib>
#include <cstring>

CNewDib::~CNewDib() = default;
CQDibEx::~CQDibEx() = default;

namespace {

// The bits of one row are rounded up to a multiple of 32, then turned into bytes: width 3 at 24
// bits is 72 bits, 96 after rounding, so 12 bytes.
uint64_t RowBytes(int64_t width, uint32_t bits) { return ((uint64_t(width) * bits + 31) & ~uint64_t(31)) / 8; }

}  // namespace

uint32_t DibImageSize(const BITMAPINFOHEADER& header) {
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biBitCount == 0) return 0;
  // A negative height marks a top-down bitmap; only its magnitude counts as rows.
  const uint64_t rows = uint64_t(std::llabs(int64_t(header.biHeight)));
  const uint64_t size = RowBytes(header.biWidth, header.biBitCount) * rows;
  // A size above 32 bits reports 0, the same value an invalid header gives.
  return size > 0xFFFFFFFFull ? 0 : uint32_t(size);
}

void WriteToRgb24(BITMAPINFO* format, unsigned char* source, unsigned char* target) {
  if (!format || !source || !target || source == target) return;
  const BITMAPINFOHEADER& h = format->bmiHeader;
  const uint32_t bits = h.biBitCount;
  if (bits > 32 || h.biWidth <= 0) return;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 32) return;
  const uint64_t width = uint64_t(h.biWidth);
  const uint64_t rows = uint64_t(std::llabs(int64_t(h.biHeight)));
  const uint64_t inStride = RowBytes(h.biWidth, bits);
  const uint64_t outStride = RowBytes(h.biWidth, 24);
  // the colour table follows the header
  const unsigned char* palette = reinterpret_cast<const unsigned char*>(format->bmiColors);
  for (uint64_t y = 0; y < rows; ++y) {
    const unsigned char* in = source + y * inStride;
    unsigned char* out = target + y * outStride;
    for (uint64_t x = 0; x < width; ++x, out += 3) {
      unsigned index = 0;
      switch (bits) {
        case 1:
          // Pixels are read most significant bit first: pixel 0 is bit 7 of byte 0, and pixel 9 is
          // bit 6 of byte 1.
          index = (in[x / 8] >> (7 - x % 8)) & 1;
          break;
        case 4:
          index = (x % 2 == 0) ? in[x / 2] >> 4 : in[x / 2] & 15;
          break;
        case 8:
          index = in[x];
          break;
        case 16: {
          // 16-bit pixels are little-endian 5-5-5 words. Each field is scaled from 0..31 to 0..255
          // without the palette, so 16 becomes 131. The low field goes to out[0].
          const unsigned w = unsigned(in[2 * x]) | (unsigned(in[2 * x + 1]) << 8);
          out[0] = uint8_t((w & 31) * 255 / 31);
          out[1] = uint8_t(((w >> 5) & 31) * 255 / 31);
          out[2] = uint8_t(((w >> 10) & 31) * 255 / 31);
          continue;
        }
        default:  // 32
          // A 32-bit pixel keeps its first three bytes; the fourth is dropped.
          memcpy(out, in + 4 * x, 3);
          continue;
      }
      // Palette entries are four bytes apart, and only the first three bytes of each are copied.
      memcpy(out, palette + 4 * index, 3);
    }
  }
}

int IsYUVEnable(unsigned long fcc) {
  static const char* const kCodecs[] = {"MP43", "DIV4", "WMV3", "MPG4", "3IVX", "DIVX", "XVID",
                                        "DIV3", "BLZ0", "DX50", "MP42", "3IV2", "VP31", "VP60"};
  char name[4];
  for (int i = 0; i < 4; ++i) {
    // Bytes are taken lowest first and lower-case letters are upper-cased, so the comparison
    // ignores case.
    const char c = char((fcc >> (8 * i)) & 0xFF);
    name[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  for (const char* codec : kCodecs)
    if (memcmp(name, codec, 4) == 0) return 1;
  return 0;
}
