#pragma once
// Little-endian pieces appended to hand-made files (RIFF, WAV, AVI) in tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Put64(Bytes& b, uint64_t v) {
  Put32(b, uint32_t(v));
  Put32(b, uint32_t(v >> 32));
}
// Overwrites four bytes at `at`, which the caller has already written.
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

}  // namespace mvtest
