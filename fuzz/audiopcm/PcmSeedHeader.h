#pragma once
// The head of an input of the PCM fuzz program, shared with the seed maker.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kPcmHeaderBytes = 9;

inline std::vector<uint8_t> PcmSeedHeader(uint8_t row, uint8_t channels, uint32_t rate,
                                          uint8_t bits, uint16_t recordBytes) {
  return {row,
          channels,
          uint8_t(rate),
          uint8_t(rate >> 8),
          uint8_t(rate >> 16),
          uint8_t(rate >> 24),
          bits,
          uint8_t(recordBytes),
          uint8_t(recordBytes >> 8)};
}
