#pragma once
// Bounded readers for untrusted bytes. A read past the end yields zero and
// marks the reader overrun; parsers test Overrun() at a few points instead of
// checking before every field.
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

  size_t Size() const { return m_size; }
  size_t Pos() const { return m_pos; }
  size_t Remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }
  bool Overrun() const { return m_overrun; }
  const uint8_t* Current() const { return m_data + (m_pos < m_size ? m_pos : m_size); }

  bool Has(size_t n) const { return Remaining() >= n; }

  void Skip(size_t n) {
    if (!Has(n)) {
      m_overrun = true;
      m_pos = m_size;
    } else {
      m_pos += n;
    }
  }
  bool Seek(size_t pos) {
    if (pos > m_size) {
      m_overrun = true;
      m_pos = m_size;
      return false;
    }
    m_pos = pos;
    return true;
  }

  // A reader over the next n bytes; the parent skips them. A short range
  // gives an empty reader and marks both overrun.
  ByteReader Sub(size_t n) {
    if (!Has(n)) {
      m_overrun = true;
      m_pos = m_size;
      ByteReader empty;
      empty.m_overrun = true;
      return empty;
    }
    ByteReader sub(m_data + m_pos, n);
    m_pos += n;
    return sub;
  }

  bool Read(void* out, size_t n) {
    if (!Has(n)) {
      memset(out, 0, n);
      m_overrun = true;
      m_pos = m_size;
      return false;
    }
    memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
  }

  uint8_t U8() { return uint8_t(Get(1)); }
  uint16_t U16LE() { return uint16_t(Get(2)); }
  uint32_t U24LE() { return uint32_t(Get(3)); }
  uint32_t U32LE() { return uint32_t(Get(4)); }
  uint64_t U64LE() { return Get(8); }
  uint16_t U16BE() { return uint16_t(GetBE(2)); }
  uint32_t U24BE() { return uint32_t(GetBE(3)); }
  uint32_t U32BE() { return uint32_t(GetBE(4)); }
  uint64_t U64BE() { return GetBE(8); }

  uint8_t PeekU8(size_t offset = 0) const {
    return m_pos + offset < m_size ? m_data[m_pos + offset] : 0;
  }

 private:
  uint64_t Get(size_t n) {
    if (!Has(n)) {
      m_overrun = true;
      m_pos = m_size;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(m_data[m_pos + i]) << (8 * i);
    m_pos += n;
    return v;
  }
  uint64_t GetBE(size_t n) {
    if (!Has(n)) {
      m_overrun = true;
      m_pos = m_size;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | m_data[m_pos + i];
    m_pos += n;
    return v;
  }

  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_pos = 0;
  bool m_overrun = false;
};

// Most significant bit first, as MPEG headers are written.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(data ? size * 8 : 0) {}

  size_t BitPos() const { return m_pos; }
  size_t BitsLeft() const { return m_pos < m_bits ? m_bits - m_pos : 0; }
  bool Overrun() const { return m_overrun; }

  // Up to 32 bits; past the end yields zero bits and marks overrun.
  uint32_t Bits(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 1) | Bit();
    return v;
  }
  uint32_t Bit() {
    if (m_pos >= m_bits) {
      m_overrun = true;
      return 0;
    }
    const uint32_t b = (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1;
    ++m_pos;
    return b;
  }
  void Skip(size_t n) {
    if (n > BitsLeft()) {
      m_overrun = true;
      m_pos = m_bits;
    } else {
      m_pos += n;
    }
  }
  void AlignByte() { Skip((8 - (m_pos & 7)) & 7); }

 private:
  const uint8_t* m_data;
  size_t m_bits;
  size_t m_pos = 0;
  bool m_overrun = false;
};
