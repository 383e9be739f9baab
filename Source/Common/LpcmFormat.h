#pragma once
// DVD LPCM's format byte, the second of the three header bytes each LPCM
// packet begins with: quantization in bits 7-6, frequency in bits 5-4 and
// the channel count less one in bits 2-0.
#include <cstdint>

struct LpcmFormat {
  int bitsPerSample;  // 16, 20 or 24; 0 for the reserved quantization code
  int sampleRate;
  int channels;
};

inline LpcmFormat ReadLpcmFormat(uint8_t b) {
  static const int kBits[4] = {16, 20, 24, 0};
  static const int kRates[4] = {48000, 96000, 44100, 32000};
  return {kBits[b >> 6], kRates[(b >> 4) & 3], (b & 7) + 1};
}

// The byte for a format, -1 for one that LPCM cannot carry.
inline int MakeLpcmFormat(const LpcmFormat& f) {
  for (int q = 0; q < 4; ++q) {
    for (int r = 0; r < 4; ++r) {
      const LpcmFormat t = ReadLpcmFormat(uint8_t(q << 6 | r << 4));
      if (t.bitsPerSample == f.bitsPerSample && t.bitsPerSample != 0 && t.sampleRate == f.sampleRate &&
          f.channels >= 1 && f.channels <= 8)
        return q << 6 | r << 4 | (f.channels - 1);
    }
  }
  return -1;
}
