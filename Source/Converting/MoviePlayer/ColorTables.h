#pragma once
// The process-wide 8-bit colour tables (scale 256) behind yuv2rgb_24.
#include <cstdint>

struct YuvTables {
  int32_t luma[256];
  int32_t vToRed[256];
  int32_t vToGreen[256];
  int32_t uToGreen[256];
  int32_t uToBlue[256];
};

// Fills the tables; filling them again gives the same values, so views on
// several threads may run it at once.
void InitYuvTables();
const YuvTables& GetYuvTables();
