#pragma once
#include <cstdint>

// Windows shapes kept by the porting layer, with fixed-width fields.
struct tagRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
struct tagSIZE {
  int32_t cx;
  int32_t cy;
};
struct tagPOINT {
  int32_t x;
  int32_t y;
};

// Result of a wait that ran out of time.
constexpr unsigned WAIT_TIMEOUT_RESULT = 258;
constexpr unsigned WAIT_INFINITE = 0xFFFFFFFFu;

// "MPG " -> first character in the lowest byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t FourCC(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// Windows device-independent bitmap records, with fixed-width fields
// (LONG is 32 bits there; `long` is 64 bits here).
struct tagBITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(tagBITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct tagRGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
struct tagBITMAPINFO {
  tagBITMAPINFOHEADER bmiHeader;
  tagRGBQUAD bmiColors[1];
};
static_assert(sizeof(tagBITMAPINFO) == 44, "BITMAPINFO is 44 bytes");
typedef tagBITMAPINFOHEADER BITMAPINFOHEADER;
typedef tagBITMAPINFO BITMAPINFO;
typedef tagRGBQUAD RGBQUAD;
