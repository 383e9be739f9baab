#pragma once
// Sub-picture units made by hand for the tests and the fuzz seeds, and the
// sub-picture units of a program stream (private stream 1, sub-streams 0x20
// to 0x3F) taken out of a file that spumux wrote.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "ByteReader.h"
#include "PesHeader.h"

namespace spu {

// Run-length codes, nibble by nibble, most significant first.
class RleWriter {
 public:
  // A run of n (1 to 255) pixels of colour code c, in its shortest code.
  RleWriter& Run(int n, int c) {
    const uint32_t v = uint32_t(n << 2 | (c & 3));
    const int nibbles = n < 4 ? 1 : n < 16 ? 2 : n < 64 ? 3 : 4;
    for (int k = nibbles - 1; k >= 0; --k) Nibble((v >> (4 * k)) & 15);
    return *this;
  }
  // End of line (the rest of the line in colour c), then a whole byte.
  RleWriter& EndLine(int c = 0) {
    for (int k = 0; k < 3; ++k) Nibble(0);
    Nibble(uint32_t(c & 3));
    return Align();
  }
  RleWriter& Align() {
    m_half = false;
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  void Nibble(uint32_t v) {
    if (m_half) {
      m_bytes.back() = uint8_t(m_bytes.back() | v);
    } else {
      m_bytes.push_back(uint8_t(v << 4));
    }
    m_half = !m_half;
  }
  std::vector<uint8_t> m_bytes;
  bool m_half = false;
};

struct UnitSpec {
  std::vector<uint8_t> top;     // pixel data of the even lines
  std::vector<uint8_t> bottom;  // and of the odd lines
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  uint16_t colours = 0x3210;   // palette index by colour code, code 3 on top
  uint16_t contrast = 0xFFF0;  // code 0 transparent
  uint16_t startDate = 0;
  uint16_t stopDate = 440;
};

// A unit's pixel data and display area, the rest as UnitSpec has it.
inline UnitSpec AreaSpec(const RleWriter& top, const RleWriter& bottom, int x1, int x2, int y1, int y2) {
  UnitSpec s;
  s.top = top.Bytes();
  s.bottom = bottom.Bytes();
  s.x1 = x1;
  s.x2 = x2;
  s.y1 = y1;
  s.y2 = y2;
  return s;
}

inline void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}
inline void AppendU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// A unit with two control sequences: the first sets everything and starts
// the display, the second (linked to itself) stops it.
inline std::vector<uint8_t> MakeUnit(const UnitSpec& s) {
  std::vector<uint8_t> u(4, 0);
  const size_t topAt = u.size();
  u.insert(u.end(), s.top.begin(), s.top.end());
  const size_t bottomAt = u.size();
  u.insert(u.end(), s.bottom.begin(), s.bottom.end());
  const size_t control = u.size();
  const size_t second = control + 4 + 3 + 3 + 7 + 5 + 1 + 1;
  AppendU16(u, s.startDate);
  AppendU16(u, uint32_t(second));
  u.push_back(0x03);
  AppendU16(u, s.colours);
  u.push_back(0x04);
  AppendU16(u, s.contrast);
  u.push_back(0x05);
  u.push_back(uint8_t(s.x1 >> 4));
  u.push_back(uint8_t((s.x1 & 15) << 4 | (s.x2 >> 8)));
  u.push_back(uint8_t(s.x2));
  u.push_back(uint8_t(s.y1 >> 4));
  u.push_back(uint8_t((s.y1 & 15) << 4 | (s.y2 >> 8)));
  u.push_back(uint8_t(s.y2));
  u.push_back(0x06);
  AppendU16(u, uint32_t(topAt));
  AppendU16(u, uint32_t(bottomAt));
  u.push_back(0x01);
  u.push_back(0xFF);
  AppendU16(u, s.stopDate);
  AppendU16(u, uint32_t(second));
  u.push_back(0x02);
  u.push_back(0xFF);
  PutU16(u, 0, uint32_t(u.size()));
  PutU16(u, 2, uint32_t(control));
  return u;
}

// The bytes of each sub-picture stream of an MPEG-2 program stream, by
// sub-stream id.
inline std::map<int, std::vector<uint8_t>> SubPictureStreams(const std::vector<uint8_t>& file) {
  std::map<int, std::vector<uint8_t>> streams;
  size_t pos = 0;
  while (pos + 4 <= file.size()) {
    ByteReader r(file.data() + pos, file.size() - pos);
    if (r.U24BE() != 1) {
      ++pos;
      continue;
    }
    const uint8_t code = r.U8();
    if (code == 0xBA) {  // pack header: 14 bytes and its stuffing
      pos += 14 + (pos + 13 < file.size() ? (file[pos + 13] & 7) : 0);
      continue;
    }
    if (code < 0xBB) {
      ++pos;
      continue;
    }
    const size_t total = 6 + size_t(r.U16BE());
    if (r.Overrun() || pos + total > file.size()) break;
    PesHeader h;
    if (code == 0xBD && ParsePesHeader(file.data() + pos, total, &h, false) == PesStatus::kOk &&
        h.headerSize < total) {
      const uint8_t* payload = file.data() + pos + h.headerSize;
      const int sub = payload[0];
      if (sub >= 0x20 && sub < 0x40)
        streams[sub].insert(streams[sub].end(), payload + 1, file.data() + pos + total);
    }
    pos += total;
  }
  return streams;
}

}  // namespace spu
