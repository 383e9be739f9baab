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
