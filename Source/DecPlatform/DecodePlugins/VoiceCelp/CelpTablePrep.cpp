// The lookups and the one-time rounding over the generated tables.
#include <cmath>

#include "CelpTables.h"

float round_flt(float x, int fractionBits) {
  const double scale = std::ldexp(1.0, fractionBits);
  const double r = double(x) * scale;
  const double rounded = r >= 0 ? std::floor(r + 0.5) : -std::floor(-r + 0.5);
  return float(rounded / scale);
}

const CelpBitEntry* CelpBitTable(int rate) {
  switch (rate) {
    case 1: return BIT_DATA0;
    case 2: return BIT_DATA3;
    case 3: return BIT_DATA1;
    case 4: return BIT_DATA2;
    default: return nullptr;
  }
}

const float (*LspCodebook(int j, int* entries))[2] {
  static const struct {
    const float (*table)[2];
    int entries;
  } books[5] = {{LSPVQ0, 64}, {LSPVQ1, 128}, {LSPVQ2, 128}, {LSPVQ3, 64}, {LSPVQ4, 64}};
  if (j < 0 || j >= 5) {
    if (entries) *entries = 0;
    return nullptr;
  }
  if (entries) *entries = books[j].entries;
  return books[j].table;
}

void PrepareCelpTables() {
  for (int j = 0; j < 5; ++j) {
    int entries = 0;
    float(*book)[2] = const_cast<float(*)[2]>(LspCodebook(j, &entries));
    for (int i = 0; i < entries; ++i)
      for (float& v : book[i]) v = round_flt(v, 14);
  }
  for (float& v : CODEBOOK) v = round_flt(v, 13);
  for (float& v : CODEBOOK_HALF) v = round_flt(v, 13);
}
