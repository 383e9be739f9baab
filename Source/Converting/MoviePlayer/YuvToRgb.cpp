/*
 * Converts planar 4:2:0 pictures to RGB or to packed and planar YUV. The RGB converters compute
 * each pixel in 13-bit fixed point, except yuv2rgb_24, which adds up precomputed table entries
 * once per pixel pair. SourceRows walks the source planes in reading order and moves the chroma
 * rows at half the rate of the luma rows, for every converter. Null planes or a width below 1 make
 * every converter return without writing.
 */
#include "YuvToRgb.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ColorTables.h"

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Division by 8192 rounding toward zero, then clamped.
inline int Fixed13(int s) { return Clamp255((s < 0 ? s + 8191 : s) >> 13); }

struct Rgb {
  int r, g, b;
};

inline Rgb Convert13(int yy, int aa, int bb) {
  // Black and white points as traced: Y = 16 with A = B = 128 gives 0 in each channel; Y = 235
  // gives 9576 * 219 = 2097144, and 2097144 >> 13 = 255.
  const int y = 9576 * (yy - 16), a = aa - 128, b = bb - 128;
  return {Fixed13(y + 13123 * a), Fixed13(y - 3218 * b - 6686 * a), Fixed13(y + 16591 * b)};
}

// Sums above 65535 saturate to 255 and negative sums to 0; anything else gives its high byte.
inline int Table8(int s) { return s < 0 ? 0 : (s > 65535 ? 255 : s >> 8); }

// Source rows in reading order: top-down, or bottom-up for a negative
// height. The chroma row advances after every second converted row.
struct SourceRows {
  const unsigned char* y;
  const unsigned char* a;
  const unsigned char* b;
  ptrdiff_t yStep, uvStep;
  int rows;

  SourceRows(const unsigned char* py, int yStride, const unsigned char* pa, const unsigned char* pb,
             int uvStride, int height)
      : y(py), a(pa), b(pb), yStep(yStride), uvStep(uvStride), rows(height < 0 ? -height : height) {
    if (height < 0) {
      y += ptrdiff_t(rows - 1) * yStride;
      // The last chroma row of the bottom-up walk: rows = 3 or 4 both give chroma row 1.
      const ptrdiff_t last = ptrdiff_t((rows - 1) / 2) * uvStride;
      a += last;
      b += last;
      yStep = -yStep;
      uvStep = -uvStep;
    }
  }
  void Next(int converted) {
    y += yStep;
    // Chroma moves after every second row: Next(1) moves only Y, Next(2) moves Y and chroma.
    if (converted % 2 == 0) {
      a += uvStep;
      b += uvStep;
    }
  }
};

bool Usable(const unsigned char* y, const unsigned char* a, const unsigned char* b, const unsigned char* dst,
            int width) {
  return y && a && b && dst && width > 0;
}

template <typename Pixel>
void Convert13Rows(const unsigned char* py, int yStride, const unsigned char* pa, const unsigned char* pb,
                   int uvStride, unsigned char* dst, int width, int height, ptrdiff_t dstRowBytes,
                   Pixel pixel) {
  // Height 0 converts no rows; a negative height converts |height| rows.
  if (!Usable(py, pa, pb, dst, width)) return;
  SourceRows src(py, yStride, pa, pb, uvStride, height);
  for (int row = 0; row < src.rows; ++row) {
    unsigned char* out = dst + ptrdiff_t(row) * dstRowBytes;
    // Two neighbouring pixels share chroma sample x / 2.
    for (int x = 0; x < width; ++x) pixel(out, x, Convert13(src.y[x], src.a[x / 2], src.b[x / 2]));
    src.Next(row + 1);
  }
}

inline void Put16(unsigned char* out, int x, uint16_t v) { memcpy(out + 2 * x, &v, 2); }

template <bool kYuy2>
void PackedYuv(const unsigned char* py, int yStride, const unsigned char* pa, const unsigned char* pb,
               int uvStride, unsigned char* dst, int width, int height, int dstStride) {
  if (!Usable(py, pa, pb, dst, width)) return;
  SourceRows src(py, yStride, pa, pb, uvStride, height);
  // Whole pairs only: 5 x 3 gives one row pair and two pixel pairs, so a 4 x 2 area is written.
  const int pairs = src.rows / 2, groups = width / 2;
  for (int row = 0; row < 2 * pairs; ++row) {
    unsigned char* out = dst + ptrdiff_t(row) * dstStride;
    for (int g = 0; g < groups; ++g, out += 4) {
      const unsigned char y0 = src.y[2 * g], y1 = src.y[2 * g + 1], a = src.a[g], b = src.b[g];
      if (kYuy2) {
        out[0] = y0, out[1] = a, out[2] = y1, out[3] = b;
      } else {
        out[0] = a, out[1] = y0, out[2] = b, out[3] = y1;
      }
    }
    src.Next(row + 1);
  }
}

}  // namespace

void init_yuv2rgb() { InitYuvTables(); }

void yuv2rgb_32(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b, int uvStride,
                unsigned char* dst, int width, int height, int dstStride) {
  // dstStride counts pixels, so each row takes 4 bytes per pixel.
  Convert13Rows(y, yStride, a, b, uvStride, dst, width, height, ptrdiff_t(dstStride) * 4,
                [](unsigned char* out, int x, Rgb c) {
                  out[4 * x] = uint8_t(c.r), out[4 * x + 1] = uint8_t(c.g), out[4 * x + 2] = uint8_t(c.b);
                  out[4 * x + 3] = 0;
                });
}

void yuv2rgb_555(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                 int uvStride, unsigned char* dst, int width, int height, int dstStride) {
  Convert13Rows(y, yStride, a, b, uvStride, dst, width, height, ptrdiff_t(dstStride) * 2,
                [](unsigned char* out, int x, Rgb c) {
                  // Red in bits 0-4, green in 5-9, blue in 10-14; bit 15 stays 0.
                  Put16(out, x, uint16_t((c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10)));
                });
}

void yuv2rgb_565(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b,
                 int uvStride, unsigned char* dst, int width, int height, int dstStride) {
  Convert13Rows(y, yStride, a, b, uvStride, dst, width, height, ptrdiff_t(dstStride) * 2,
                [](unsigned char* out, int x, Rgb c) {
                  // Green keeps 6 bits here, so blue starts at bit 11.
                  Put16(out, x, uint16_t((c.r >> 3) | ((c.g >> 2) << 5) | ((c.b >> 3) << 11)));
                });
}

void yuv2rgb_24(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b, int uvStride,
                unsigned char* dst, int width, int height, int dstStride) {
  if (!Usable(y, a, b, dst, width)) return;
  const YuvTables& t = GetYuvTables();
  SourceRows src(y, yStride, a, b, uvStride, height);
  auto put = [&t](unsigned char* out, int yy, int red, int green, int blue) {
    out[0] = uint8_t(Table8(t.luma[yy] + red));
    out[1] = uint8_t(Table8(t.luma[yy] + green));
    out[2] = uint8_t(Table8(t.luma[yy] + blue));
  };
  for (int row = 0; row < src.rows; row += 2) {
    // Both rows of a pass share one chroma row; an odd height's last pass
    // has no second row.
    const int count = row + 1 < src.rows ? 2 : 1;
    const unsigned char* ys[2] = {src.y, src.y + src.yStep};
    for (int k = 0; k < count; ++k) {
      unsigned char* out = dst + ptrdiff_t(row + k) * dstStride;
      for (int x = 0; x < width; x += 2) {
        const int av = src.a[x / 2], bv = src.b[x / 2];
        // The chroma terms are looked up once per pixel pair and added to the luma of each of the
        // up to four pixels that share them.
        const int red = t.vToRed[av], green = t.vToGreen[av] + t.uToGreen[bv], blue = t.uToBlue[bv];
        put(out + 3 * x, ys[k][x], red, green, blue);
        if (x + 1 < width) put(out + 3 * x + 3, ys[k][x + 1], red, green, blue);
      }
    }
    // Two Next calls for a full pass move Y two rows and chroma one row, the same pace as the
    // other converters.
    src.Next(row + 1);
    if (count == 2) src.Next(row + 2);
  }
}

void yuy2_out(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b, int uvStride,
              unsigned char* dst, int width, int height, int dstStride) {
  PackedYuv<true>(y, yStride, a, b, uvStride, dst, width, height, dstStride);
}

void uyvy_out(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b, int uvStride,
              unsigned char* dst, int width, int height, int dstStride) {
  PackedYuv<false>(y, yStride, a, b, uvStride, dst, width, height, dstStride);
}

int yuv12_out(const unsigned char* y, int yStride, const unsigned char* a, const unsigned char* b, int uvStride,
              unsigned char* dst, int width, int height, int step) {
  // step / 2 is returned even when nothing is copied.
  if (!Usable(y, a, b, dst, width)) return step / 2;
  const int rows = height < 0 ? -height : height;
  SourceRows src(y, yStride, a, b, uvStride, height);
  // Plane B follows the luma plane and takes step / 2 bytes for each of rows / 2 rows. With step =
  // 336 and rows = 240, plane B starts at 80640 and plane A at 100800.
  const ptrdiff_t planeB = ptrdiff_t(step) * rows, planeA = ptrdiff_t(step) * rows * 5 / 4;
  for (int row = 0; row < rows; ++row) {
    memcpy(dst + ptrdiff_t(row) * step, src.y, size_t(width));
    // Only rows / 2 chroma rows are copied: a height of 3 copies chroma with row 0 only.
    if (row % 2 == 0 && row / 2 < rows / 2) {
      // width / 2 bytes, so an odd width leaves its last chroma column uncopied.
      memcpy(dst + planeB + ptrdiff_t(row / 2) * (step / 2), src.b, size_t(width / 2));
      memcpy(dst + planeA + ptrdiff_t(row / 2) * (step / 2), src.a, size_t(width / 2));
    }
    src.Next(row + 1);
  }
  return step / 2;
}
