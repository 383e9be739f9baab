#pragma once
// Buffers for the image tests: exact-size ones (the sanitizer build catches
// any byte read or written past them) and guarded ones whose canary bytes
// around and inside show that a refused call wrote nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PortTypes.h"

namespace rgbtest {

class Guarded {
 public:
  static constexpr size_t kPad = 32;
  explicit Guarded(size_t size) : bytes_(size + 2 * kPad) {
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = uint8_t(i * 37 + 11);
    initial_ = bytes_;
  }
  uint8_t* data() { return bytes_.data() + kPad; }
  bool Untouched() const { return bytes_ == initial_; }

 private:
  std::vector<uint8_t> bytes_, initial_;
};

inline tagBITMAPINFOHEADER Header(int width, int height, int bitCount) {
  tagBITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = uint16_t(bitCount);
  return h;
}

// Bytes of one bitmap row: 24-bit rows are padded to 4 bytes.
inline size_t RowBytes(int width, int bitCount) {
  return bitCount == 24 ? (size_t(width) * 3 + 3) & ~size_t(3) : size_t(width) * 4;
}

}  // namespace rgbtest
