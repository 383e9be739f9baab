#include "ColorTables.h"

#include <mutex>

namespace {
YuvTables g_tables;
std::once_flag g_filled;
}  // namespace

void InitYuvTables() {
  // Fill once: writers racing with readers of the same values would still
  // be a data race.
  std::call_once(g_filled, [] {
    for (int i = 0; i < 256; ++i) {
      const int c = i < 16 ? 16 : (i > 240 ? 240 : i);
      g_tables.luma[i] = 298 * (c - 16);
      g_tables.vToRed[i] = 408 * (c - 128);
      g_tables.vToGreen[i] = -208 * (c - 128);
      g_tables.uToGreen[i] = -100 * (c - 128);
      g_tables.uToBlue[i] = 517 * (c - 128);
    }
  });
}

const YuvTables& GetYuvTables() {
  InitYuvTables();
  return g_tables;
}
