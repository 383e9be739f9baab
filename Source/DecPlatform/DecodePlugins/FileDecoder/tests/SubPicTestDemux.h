#pragma once
// The file of the test-only demuxer that reports a sub-picture stream: a
// header, then blocks of MPEG video (stream 0xE0) and sub-picture units
// (stream 0x20) in delivery order.
//   "MVSPTEST", width, height, frames per second x 1000, frame count (u32
//   little-endian each), the 48-byte palette;
//   per block: media type (u8), time (i64, 100 ns, -1 none), size (u32),
//   the bytes.
#include <cstdint>
#include <cstring>
#include <vector>

namespace spdemux {

constexpr char kMagic[9] = "MVSPTEST";
constexpr uint32_t kVideoId = 0xE0;
constexpr uint32_t kSubPicId = 0x20;
constexpr size_t kHeaderSize = 8 + 16 + 48;
constexpr size_t kBlockHeaderSize = 1 + 8 + 4;

inline void PutLE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint32_t fpsMilli, uint32_t frames,
                                   const uint8_t* palette) {
  std::vector<uint8_t> out(kMagic, kMagic + 8);
  for (uint32_t v : {width, height, fpsMilli, frames}) PutLE(out, v, 4);
  out.insert(out.end(), palette, palette + 48);
  return out;
}

inline void AppendBlock(std::vector<uint8_t>& out, uint8_t type, int64_t time, const uint8_t* data,
                        size_t size) {
  out.push_back(type);
  PutLE(out, uint64_t(time), 8);
  PutLE(out, size, 4);
  out.insert(out.end(), data, data + size);
}

}  // namespace spdemux
