#pragma once
// The QCELP-13 tables of TIA/EIA IS-733 (3GPP2 C.S0020), under the names of
// the standard's reference tables. CelpTables.cpp is generated from the
// figures in tables/ by tables/make-tables.py.
#include <cstdint>

// What one frame bit feeds.
enum CelpField : uint8_t {
  kFieldLsp = 0,       // LSP code (eighth rate) or vector code (others)
  kFieldLag = 1,       // pitch lag code, per pitch subframe
  kFieldFraction = 2,  // pitch fractional-lag bit
  kFieldPitchGain = 3,
  kFieldCbIndex = 4,   // codebook index, per codebook subframe
  kFieldCbGain = 5,
  kFieldCbSign = 6,
  kFieldReserved = 7,
  kFieldSeed = 8,      // eighth-rate bits that take no part in decoding
};

// One entry per frame bit, in transmission order (most significant first):
// the field, its index, and the bit's place within the field.
struct CelpBitEntry {
  uint8_t kind;
  uint8_t index;
  uint8_t bit;
};

extern const CelpBitEntry BIT_DATA0[20];   // eighth rate
extern const CelpBitEntry BIT_DATA1[124];  // half rate
extern const CelpBitEntry BIT_DATA2[266];  // full rate
extern const CelpBitEntry BIT_DATA3[54];   // quarter rate

// LSP vector codebooks: pairs of LSP differences. Rounded in place by
// PrepareCelpTables, hence not const.
extern float LSPVQ0[64][2];
extern float LSPVQ1[128][2];
extern float LSPVQ2[128][2];
extern float LSPVQ3[64][2];
extern float LSPVQ4[64][2];

// Circular excitation codebooks of full and half rate.
extern float CODEBOOK[128];
extern float CODEBOOK_HALF[128];

// The linear gain of 0 to 60 dB.
constexpr int kGaEntries = 61;
extern const float GA[kGaEntries];

// The quarter-rate noise-shaping filter (symmetric, centre tap 0.89851).
constexpr int kUnvTaps = 21;
extern const float unv_filter[kUnvTaps];

// The bit table of a rate code (1 to 4); null for the others.
const CelpBitEntry* CelpBitTable(int rate);

// The vector codebook of vector code j (0..4) and its size.
const float (*LspCodebook(int j, int* entries))[2];

// Rounds the LSP codebooks to multiples of 2^-14 and the excitation
// codebooks to multiples of 2^-13 (halves away from zero); a repeat changes
// nothing.
void PrepareCelpTables();
float round_flt(float x, int fractionBits);
