#pragma once
// Program stream pieces built byte by byte for the tests.
#include <cstdint>
#include <vector>

namespace pstest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// A 5-byte PTS/DTS field with the given 4-bit prefix.
inline Bytes TimeField(uint8_t prefix, uint64_t t) {
  return {uint8_t((prefix << 4) | (((t >> 30) & 7) << 1) | 1), uint8_t(t >> 22),
          uint8_t(((t >> 15) & 0x7F) << 1 | 1), uint8_t(t >> 7), uint8_t((t & 0x7F) << 1 | 1)};
}

inline Bytes Mpeg2Pack(int stuffing = 0) {
  Bytes b = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, uint8_t(0xF8 | stuffing)};
  b.insert(b.end(), size_t(stuffing), 0xFF);
  return b;
}

inline Bytes Mpeg1Pack() { return {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x83}; }

// An MPEG-2 PES packet; dts < 0 for none, pts < 0 for neither. extraHeader
// bytes of stuffing pad the header data.
inline Bytes Mpeg2Pes(uint8_t streamId, const Bytes& payload, int64_t pts = -1, int64_t dts = -1,
                      int extraHeader = 0, const Bytes& substream = {}) {
  Bytes fields;
  uint8_t flags = 0;
  if (pts >= 0 && dts >= 0) {
    flags = 0xC0;
    Append(fields, TimeField(3, uint64_t(pts)));
    Append(fields, TimeField(1, uint64_t(dts)));
  } else if (pts >= 0) {
    flags = 0x80;
    Append(fields, TimeField(2, uint64_t(pts)));
  }
  fields.insert(fields.end(), size_t(extraHeader), 0xFF);
  Bytes b = {0, 0, 1, streamId, 0, 0, 0x81, flags, uint8_t(fields.size())};
  Append(b, fields);
  Append(b, substream);
  Append(b, payload);
  const size_t len = b.size() - 6;
  b[4] = uint8_t(len >> 8);
  b[5] = uint8_t(len);
  return b;
}

// An MPEG-1 packet with the given stuffing count and optional buffer bytes.
inline Bytes Mpeg1Pes(uint8_t streamId, const Bytes& payload, int64_t pts = -1, int64_t dts = -1,
                      int stuffing = 0, bool bufferSize = true) {
  Bytes b = {0, 0, 1, streamId, 0, 0};
  b.insert(b.end(), size_t(stuffing), 0xFF);
  if (bufferSize) Append(b, {0x60, 0x2E});
  if (pts >= 0 && dts >= 0) {
    Append(b, TimeField(3, uint64_t(pts)));
    Append(b, TimeField(1, uint64_t(dts)));
  } else if (pts >= 0) {
    Append(b, TimeField(2, uint64_t(pts)));
  } else {
    b.push_back(0x0F);
  }
  Append(b, payload);
  const size_t len = b.size() - 6;
  b[4] = uint8_t(len >> 8);
  b[5] = uint8_t(len);
  return b;
}

inline Bytes Padding(size_t total) {
  Bytes b = {0, 0, 1, 0xBE, uint8_t((total - 6) >> 8), uint8_t(total - 6)};
  b.insert(b.end(), total - 6, 0xFF);
  return b;
}

// One 2048-byte MPEG-2 pack holding the packets, padded at the end (which
// needs at least 6 bytes of room).
inline Bytes Pack(const std::vector<Bytes>& packets) {
  Bytes b = Mpeg2Pack();
  for (const Bytes& p : packets) Append(b, p);
  Append(b, Padding(2048 - b.size()));
  return b;
}

inline Bytes Pattern(size_t n, uint8_t seed = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(0x10 + (i * 7 + seed) % 0xE0);  // never 00 00 01
  return b;
}

}  // namespace pstest
