#pragma once
// BT.601 studio-range formulas shared by the conversions. Shifts of negative
// values are arithmetic (floor), as the chroma terms rely on.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "PortTypes.h"

namespace rgbconv {

// Samples and constants fit in 16 bits; saying so lets the vector code use
// 16-bit multiplies with 32-bit results.
inline int Mul16(int16_t c, int16_t x) { return int(c) * int(x); }

// RGB to YUV, 14-bit fixed point.
inline int Luma(int r, int g, int b) {
  return ((Mul16(4211, r) + Mul16(8258, g) + Mul16(1606, b)) >> 14) + 16;
}
inline int TermU(int r, int g, int b) {
  return (Mul16(7193, b) - Mul16(4768, g) - Mul16(2425, r)) >> 14;
}
inline int TermV(int r, int g, int b) {
  return (Mul16(7193, r) - Mul16(6029, g) - Mul16(1163, b)) >> 14;
}

// YUV to RGB, 13-bit fixed point; the offsets come from the decimal factors.
constexpr int kYMul = 9536;
constexpr int kRV = 13074, kROff = -1826095;
constexpr int kGU = -3203, kGV = -6660, kGOff = 1109918;
constexpr int kBU = 16532, kBOff = -2268594;

inline uint8_t Clamp8(int x) { return uint8_t(std::min(std::max(x, 0), 255)); }

// Ten-bit formulas of the single-pixel routines, limited to legal ranges.
inline int Limit(int x, int lo, int hi) { return std::min(std::max(x, lo), hi); }
inline void Rgb2Yuv10(int r, int g, int b, int& y, int& u, int& v) {
  y = Limit((263 * r + 516 * g + 100 * b + 16896) >> 10, 16, 235);
  u = Limit((450 * b - 152 * r - 298 * g + 131584) >> 10, 16, 240);
  v = Limit((450 * r - 377 * g - 73 * b + 131584) >> 10, 16, 240);
}
inline void Yuv2Rgb10(int y, int u, int v, int& r, int& g, int& b) {
  const int yy = 1192 * y;
  r = Limit((yy + 1634 * v - 227712) >> 10, 0, 255);
  g = Limit((yy - 401 * u - 833 * v + 139392) >> 10, 0, 255);
  b = Limit((yy + 2065 * u - 282880) >> 10, 0, 255);
}

// Byte offsets of Y0, U, Y1, V in a packed pixel pair.
template <bool kYuy2>
struct PackedOrder {
  static constexpr int y0 = kYuy2 ? 0 : 1;
  static constexpr int u = kYuy2 ? 1 : 0;
  static constexpr int y1 = kYuy2 ? 2 : 3;
  static constexpr int v = kYuy2 ? 3 : 2;
};

// Row bytes of a bitmap: 24-bit rows padded to 4 bytes, 32-bit rows exact.
inline ptrdiff_t DibRowBytes(int width, int bitCount) {
  return bitCount == 24 ? ((ptrdiff_t(width) * 3 + 3) & ~ptrdiff_t(3)) : ptrdiff_t(width) * 4;
}

// A header that describes a non-empty picture of the given bit count.
inline bool DibOk(const tagBITMAPINFOHEADER* h, int bitCount) {
  return h && h->biBitCount == bitCount && h->biWidth > 0 && h->biHeight > 0;
}

}  // namespace rgbconv
