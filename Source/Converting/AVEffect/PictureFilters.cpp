/*
 * In-place effects on a YV12 frame. The frame entry points check the picture through Picture, then
 * sweep the luma rows or the two half-size chroma planes with the local helpers, clamping each new
 * value to the video ranges. The raw-pointer adjusters take the caller's pointers, pitches and
 * sizes as given.
 */
#include "PictureFilters.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ResizeGeometry.h"

namespace {

constexpr int kLumaMin = 16, kLumaMax = 235;
constexpr int kChromaMin = 16, kChromaMax = 240;

uint8_t Clamp(int v, int lo, int hi) { return uint8_t(std::min(std::max(v, lo), hi)); }

// Any frame that is not a YV12 picture gives nullptr, which turns every frame-level filter and
// flip into a no-op.
YUVImage* Picture(MEDIA_FRAME* f) { return IsYV12Picture(f) ? &f->video.image : nullptr; }

// Calls fn(row pointer, columns) for every row of both chroma planes.
template <typename Fn>
void ForChroma(YUVImage& img, Fn fn) {
  // Chroma planes are half size rounded up, so a 5 x 3 picture has 3 x 2 samples per plane. The
  // bool tells the callback whether the row belongs to U.
  const int cw = (img.nWidth + 1) / 2, ch = (img.nHeight + 1) / 2;
  for (int r = 0; r < ch; ++r) {
    fn(img.pU + size_t(r) * img.nPitchU, cw, true);
    fn(img.pV + size_t(r) * img.nPitchV, cw, false);
  }
}

void SetChroma(YUVImage& img, uint8_t u, uint8_t v) {
  ForChroma(img, [&](uint8_t* row, int n, bool isU) { memset(row, isU ? u : v, size_t(n)); });
}

template <typename Fn>
void ForLuma(YUVImage& img, Fn fn) {
  // Only the first nWidth bytes of each row change; padding up to the pitch is left alone.
  for (int r = 0; r < img.nHeight; ++r) {
    uint8_t* row = img.pY + size_t(r) * img.nPitchY;
    for (int c = 0; c < img.nWidth; ++c) row[c] = fn(row[c]);
  }
}

template <typename T>
void MirrorRow(T* row, int n) {
  // An odd count keeps its middle element, so 5 samples take 2 swaps.
  for (int j = 0; j < n / 2; ++j) std::swap(row[j], row[n - 1 - j]);
}

void SwapRows(uint8_t* plane, int pitch, int rows, int width) {
  // Row i trades places with row rows-1-i over width bytes; an odd row count keeps its middle row.
  for (int i = 0; i < rows / 2; ++i) {
    uint8_t* a = plane + size_t(i) * pitch;
    std::swap_ranges(a, a + width, plane + size_t(rows - 1 - i) * pitch);
  }
}

}  // namespace

void AdjustBrightness(uint8_t* y, uint8_t*, uint8_t*, int yPitch, int, int, int width, int height,
                      int value) {
  if (!y || value == 0) return;
  for (int r = 0; r < height; ++r) {
    uint8_t* row = y + size_t(r) * yPitch;
    for (int c = 0; c < width; ++c) {
      // Widened to 64 bits so an extreme value cannot overflow: 200 + 50 = 250 clamps to 235, and
      // 30 - 40 clamps to 16.
      const int64_t n = int64_t(row[c]) + value;
      row[c] = uint8_t(std::min<int64_t>(std::max<int64_t>(n, kLumaMin), kLumaMax));
    }
  }
}

void AdjustContrast(uint8_t* y, uint8_t* u, uint8_t* v, int yPitch, int uPitch, int vPitch, int width,
                    int height, int value) {
  if (!y || !u || !v || value == 0) return;
  const int64_t c = value;
  auto apply = [c](int s, int lo, int hi) {
    // Moves the sample away from 128 by value percent, truncating toward zero: with value 50, 178
    // becomes 203, while 127 stays because -50/100 is 0.
    const int64_t n = s + c * (s - 128) / 100;
    return uint8_t(std::min<int64_t>(std::max<int64_t>(n, lo), hi));
  };
  for (int r = 0; r < height; ++r) {
    uint8_t* row = y + size_t(r) * yPitch;
    for (int x = 0; x < width; ++x) row[x] = apply(row[x], kLumaMin, kLumaMax);
    if (r % 2) continue;
    // Once per chroma sample: even luma rows and columns.
    uint8_t* ur = u + size_t(r / 2) * uPitch;
    uint8_t* vr = v + size_t(r / 2) * vPitch;
    // x/2 reaches (width-1)/2 and r/2 reaches (height-1)/2, so every sample of a (width+1)/2 x
    // (height+1)/2 chroma plane is covered, odd sizes included.
    for (int x = 0; x < width; x += 2) {
      ur[x / 2] = apply(ur[x / 2], kChromaMin, kChromaMax);
      vr[x / 2] = apply(vr[x / 2], kChromaMin, kChromaMax);
    }
  }
}

void AdjustSaturation(uint8_t*, uint8_t* u, uint8_t* v, int, int uPitch, int vPitch, int width, int height,
                      int value) {
  if (!u || !v || value == 0) return;
  // Raising saturation is three times as strong as lowering it: value 20 gives s = 60, so chroma
  // 148 becomes 148 + 60*20/100 = 160, while value -20 takes 148 to 144.
  const int64_t s = value > 0 ? int64_t(value) * 3 : value;
  auto apply = [s](int x) {
    const int64_t n = x + s * (x - 128) / 100;
    return uint8_t(std::min<int64_t>(std::max<int64_t>(n, kChromaMin), kChromaMax));
  };
  // The last row and column of an odd-sized picture stay as they are.
  for (int r = 0; r < height / 2; ++r) {
    uint8_t* ur = u + size_t(r) * uPitch;
    uint8_t* vr = v + size_t(r) * vPitch;
    for (int x = 0; x < width / 2; ++x) {
      ur[x] = apply(ur[x]);
      vr[x] = apply(vr[x]);
    }
  }
}

void AdjustImage(uint8_t* y, uint8_t* u, uint8_t* v, int yPitch, int uPitch, int vPitch, int width,
                 int height, int brightness, int contrast, int saturation) {
  AdjustBrightness(y, u, v, yPitch, uPitch, vPitch, width, height, brightness);
  // Contrast works on luma that brightness has already shifted and clamped.
  AdjustContrast(y, u, v, yPitch, uPitch, vPitch, width, height, contrast);
  AdjustSaturation(y, u, v, yPitch, uPitch, vPitch, width, height, saturation);
}

void AdjustImage(MEDIA_FRAME* frame, int brightness, int contrast, int saturation) {
  YUVImage* img = Picture(frame);
  if (!img) return;
  AdjustImage(img->pY, img->pU, img->pV, img->nPitchY, img->nPitchU, img->nPitchV, img->nWidth,
              img->nHeight, brightness, contrast, saturation);
}

void FilterGray(MEDIA_FRAME* frame) {
  if (YUVImage* img = Picture(frame)) SetChroma(*img, 128, 128);
}

void FilterEmboss(MEDIA_FRAME* frame) {
  YUVImage* img = Picture(frame);
  if (!img) return;
  SetChroma(*img, 128, 128);
  // The plane is read as one run of width x height samples: the lower-right
  // neighbour of sample k is k + width + 1, past the end it reads as 128.
  const int64_t w = img->nWidth, total = w * img->nHeight;
  auto at = [&](int64_t k) -> uint8_t& { return img->pY[size_t(k / w) * img->nPitchY + size_t(k % w)]; };
  // Raster order matters: the neighbour k + w + 1 always comes later, so it is read before it is
  // overwritten. In the last column it lands on column 0 two rows down (w = 4, k = 3 gives 8). A
  // sample of 150 over a neighbour of 100 becomes 178.
  for (int64_t k = 0; k < total; ++k) {
    const int64_t n = k + w + 1;
    const int other = n < total ? at(n) : 128;
    at(k) = Clamp(at(k) - other + 128, kLumaMin, kLumaMax);
  }
}

void FilterNegative(MEDIA_FRAME* frame) {
  YUVImage* img = Picture(frame);
  if (!img) return;
  ForChroma(*img, [](uint8_t* row, int n, bool) {
    // Only chroma is mirrored about 128 (100 becomes 156); luma is unchanged.
    for (int i = 0; i < n; ++i) row[i] = uint8_t(256 - row[i]);
  });
}

void FilterBlackWhite(MEDIA_FRAME* frame) {
  YUVImage* img = Picture(frame);
  if (!img) return;
  SetChroma(*img, 128, 128);
  // A sample of exactly 128 counts as dark and becomes 16.
  ForLuma(*img, [](uint8_t y) { return uint8_t(y > 128 ? kLumaMax : kLumaMin); });
}

void FilterWhiteBlack(MEDIA_FRAME* frame) {
  YUVImage* img = Picture(frame);
  if (!img) return;
  SetChroma(*img, 128, 128);
  ForLuma(*img, [](uint8_t y) { return uint8_t(y > 128 ? kLumaMin : kLumaMax); });
}

void FilterOldPhoto(MEDIA_FRAME* frame) {
  // Every chroma sample gets the fixed pair U 116, V 137, and luma is kept.
  if (YUVImage* img = Picture(frame)) SetChroma(*img, 116, 137);
}

void FlipImageHorz(MEDIA_FRAME* frame) {
  YUVImage* img = Picture(frame);
  if (!img) return;
  for (int r = 0; r < img->nHeight; ++r) MirrorRow(img->pY + size_t(r) * img->nPitchY, img->nWidth);
  ForChroma(*img, [](uint8_t* row, int n, bool) { MirrorRow(row, n); });
}

void FlipImageVert(MEDIA_FRAME* frame) {
  YUVImage* img = Picture(frame);
  if (!img) return;
  // Chroma sizes round up as in ForChroma, so the extra chroma row of an odd height takes part in
  // the swap.
  const int cw = (img->nWidth + 1) / 2, ch = (img->nHeight + 1) / 2;
  SwapRows(img->pY, img->nPitchY, img->nHeight, img->nWidth);
  SwapRows(img->pU, img->nPitchU, ch, cw);
  SwapRows(img->pV, img->nPitchV, ch, cw);
}
