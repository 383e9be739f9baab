/*
 * Reads a bottom-up 24-bit BMP into a top-down BGR buffer padded to multiples of 8 by repeating
 * its edges. It encodes the picture as a baseline JPEG: Annex K tables with halved quantisers,
 * 4:4:4 sampling and one interleaved scan. The result replaces the target file's contents.
 * JpegEncoder::Init builds the lookup tables and must come before Encode. Encode writes the
 * headers, then colour-converts, transforms, quantises and Huffman-codes each 8x8 block as Y, Cb,
 * Cr, and ends with EOI.
 */
#include "JpegWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ByteReader.h"
#include "LogClient.h"
#include "ReplaceFile.h"

namespace {

// A 14-byte file header plus a 40-byte info header; pixel rows are read straight after it.
constexpr size_t kBmpHeaderBytes = 54;
// The frame header stores each side in 16 bits.
constexpr int kMaxSide = 65535;

// Natural (row-major) position of each zig-zag index.
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Example quantisation tables of T.81 Annex K, natural order.
constexpr uint8_t kLumaQuant[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChromaQuant[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                      24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Example Huffman tables of T.81 Annex K.3: code counts per length 1..16,
// then the symbols.
struct HuffmanSpec {
  // counts[i] is the number of codes of length i+1.
  uint8_t counts[16];
  std::vector<uint8_t> symbols;
};

// The same spec builds the codes and is written into the DHT segment, so a decoder rebuilds the
// same codes.
const HuffmanSpec& DcLuma() {
  static const HuffmanSpec s{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  return s;
}
const HuffmanSpec& DcChroma() {
  static const HuffmanSpec s{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  return s;
}
const HuffmanSpec& AcLuma() {
  static const HuffmanSpec s{
      {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
      {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
       0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
       0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
       0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
       0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
       0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
       0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
       0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
       0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
       0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
  return s;
}
const HuffmanSpec& AcChroma() {
  static const HuffmanSpec s{
      {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
      {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
       0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
       0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
       0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
       0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
       0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
       0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
       0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
       0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
       0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
  return s;
}

// The AAN scale factors: 1 for index 0, cos(k*pi/16)*sqrt(2) otherwise. They are folded into the
// quantiser divisors because Dct8 leaves its outputs unscaled.
constexpr double kAanScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                 1.0, 0.785694958, 0.541196100, 0.275899379};

// The bitmap as top-down blue-green-red rows, its size rounded up to
// multiples of 8 with the last column and row repeated.
struct Picture {
  int width = 0, height = 0;   // as declared
  // The declared size rounded up to multiples of 8: width 13 is encoded as 16.
  int width8 = 0, height8 = 0;  // as encoded
  std::vector<uint8_t> bgr;
};

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// Reads the magic at offset 0, width and height at 18 and 22, and the bit count at 28. Only a
// positive height (bottom-up rows) and 24 bits are accepted.
bool LoadBitmap(const char* path, Picture& pic) {
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
  if (!file) return false;
  uint8_t head[kBmpHeaderBytes];
  if (fread(head, 1, sizeof(head), file.get()) != sizeof(head)) return false;
  ByteReader r(head, sizeof(head));
  const uint8_t b = r.U8(), m = r.U8();
  r.Seek(18);
  const int32_t width = int32_t(r.U32LE()), height = int32_t(r.U32LE());
  r.Skip(2);
  const uint16_t bitCount = r.U16LE();
  if (r.Overrun() || b != 'B' || m != 'M' || bitCount != 24) return false;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  // Every row must be there before anything is allocated for it.
  const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
  struct stat st;
  // The file must hold every padded row before the picture buffer is sized.
  if (fstat(fileno(file.get()), &st) != 0 || st.st_size < 0 ||
      uint64_t(st.st_size) < kBmpHeaderBytes + uint64_t(rowBytes) * uint64_t(height))
    return false;
  pic.width = width;
  pic.height = height;
  pic.width8 = (width + 7) & ~7;
  pic.height8 = (height + 7) & ~7;
  const size_t stride = size_t(pic.width8) * 3;
  pic.bgr.resize(stride * size_t(pic.height8));
  std::vector<uint8_t> row(rowBytes);
  for (int i = 0; i < height; ++i) {
    if (fread(row.data(), 1, rowBytes, file.get()) != rowBytes) return false;
    uint8_t* out = &pic.bgr[size_t(height - 1 - i) * stride];  // the file's first row is the bottom one
    memcpy(out, row.data(), size_t(width) * 3);
    // Pads the row to width8 by repeating its last pixel.
    for (int x = width; x < pic.width8; ++x) memcpy(out + size_t(x) * 3, out + size_t(width - 1) * 3, 3);
  }
  // Pads to height8 by copying the last real row.
  for (int y = height; y < pic.height8; ++y)
    memcpy(&pic.bgr[size_t(y) * stride], &pic.bgr[size_t(height - 1) * stride], stride);
  return true;
}

// Indexed by symbol: the code and its length in bits.
struct HuffmanCodes {
  uint16_t code[256] = {};
  uint8_t size[256] = {};
};

// Canonical codes from the counts per length (T.81 Annex C).
HuffmanCodes BuildCodes(const HuffmanSpec& spec) {
  HuffmanCodes out;
  uint32_t code = 0;
  size_t k = 0;
  for (int len = 1; len <= 16; ++len) {
    // Codes count up within a length and double when the length grows. For DcLuma: symbol 0 gets
    // 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110.
    for (int i = 0; i < spec.counts[len - 1] && k < spec.symbols.size(); ++i, ++k) {
      out.code[spec.symbols[k]] = uint16_t(code++);
      out.size[spec.symbols[k]] = uint8_t(len);
    }
    code <<= 1;
  }
  return out;
}

// One conversion: tables, bit buffer and output.
class JpegEncoder {
 public:
  // Must run, and return true, before Encode.
  bool Init();
  void Encode(const Picture& pic);
  const std::vector<uint8_t>& Bytes() const { return m_out; }

 private:
  void Byte(uint8_t v) { m_out.push_back(v); }
  void Word(uint16_t v) {
    Byte(uint8_t(v >> 8));
    Byte(uint8_t(v));
  }
  void Bits(uint32_t value, int count);
  void Flush();
  void Headers(const Picture& pic);
  void HuffmanSegment(const HuffmanSpec& spec, uint8_t classAndId);
  void Block(float* data, const float* divisors, int& dc, const HuffmanCodes& dcCodes, const HuffmanCodes& acCodes);
  // Both lookups are indexed by v + 32767, so v must lie within plus or minus 32767.
  int Category(int v) const { return m_category[size_t(v + 32767)]; }
  uint32_t Amplitude(int v) const { return m_amplitude[size_t(v + 32767)]; }

  uint8_t m_quant[2][64] = {};  // natural order
  float m_divisors[2][64] = {};
  // Fixed-point products (scale 65536) of the nine colour factors with every byte value, so
  // conversion needs only table lookups and additions.
  int32_t m_colour[9][256] = {};
  std::vector<uint8_t> m_category;
  std::vector<uint32_t> m_amplitude;
  HuffmanCodes m_dcLuma, m_acLuma, m_dcChroma, m_acChroma;
  uint32_t m_bitBuffer = 0;
  int m_bitCount = 0;
  std::vector<uint8_t> m_out;
};

bool JpegEncoder::Init() {
  try {
    // One entry for each value from -32767 to 32767.
    m_category.assign(65535, 0);
    m_amplitude.assign(65535, 0);
  } catch (const std::bad_alloc&) {
    printf("Not enough memory.\n");
    return false;
  }
  for (int t = 0; t < 2; ++t) {
    const uint8_t* example = t == 0 ? kLumaQuant : kChromaQuant;
    for (int i = 0; i < 64; ++i) {
      // Halves the example quantiser, rounding up, with 1 as the floor: 16 becomes 8, 11 becomes
      // 6, 99 becomes 50.
      m_quant[t][i] = uint8_t(std::max(1, (example[i] + 1) / 2));
      // Multiplying an unscaled Dct8 output by this divisor quantises it. Example: index 0 has
      // quantiser 8, scales 1 and 1, and factor 8, giving 1/64.
      m_divisors[t][i] = float(1.0 / (m_quant[t][i] * kAanScale[i / 8] * kAanScale[i % 8] * 8.0));
    }
  }
  // The JFIF conversion in units of 1/65536: Y = 0.299R + 0.587G + 0.114B. Cb and Cr come out
  // centred on 0, so only Y needs the 128 shift.
  static constexpr int32_t kFactors[9] = {19595, 38470, 7471, -11058, -21708, 32768, 32768, -27438, -5328};
  for (int t = 0; t < 9; ++t)
    for (int i = 0; i < 256; ++i) m_colour[t][i] = kFactors[t] * i;
  for (int v = -32767; v <= 32767; ++v) {
    int magnitude = v < 0 ? -v : v, category = 0;
    while (magnitude) {
      ++category;
      magnitude >>= 1;
    }
    m_category[size_t(v + 32767)] = uint8_t(category);
    // Negative values are stored as v + 2^category - 1. Example: -3 has category 2 and bits 00; 3
    // has bits 11.
    m_amplitude[size_t(v + 32767)] = uint32_t(v < 0 ? v + (1 << category) - 1 : v);
  }
  m_dcLuma = BuildCodes(DcLuma());
  m_acLuma = BuildCodes(AcLuma());
  m_dcChroma = BuildCodes(DcChroma());
  m_acChroma = BuildCodes(AcChroma());
  return true;
}

void JpegEncoder::Bits(uint32_t value, int count) {
  // Bits are added MSB first. Only the low m_bitCount bits matter: at most 7 pending plus 16 new
  // fit in 32.
  m_bitBuffer = (m_bitBuffer << count) | (value & ((1u << count) - 1));
  m_bitCount += count;
  while (m_bitCount >= 8) {
    const uint8_t b = uint8_t(m_bitBuffer >> (m_bitCount - 8));
    Byte(b);
    // A 0xFF byte in coded data is followed by 0, so it is not read as a marker.
    if (b == 0xFF) Byte(0);
    m_bitCount -= 8;
  }
}

void JpegEncoder::Flush() {
  // Pads the last byte with 1 bits: with 3 bits pending, 5 ones are added.
  if (m_bitCount > 0) Bits((1u << (8 - m_bitCount)) - 1, 8 - m_bitCount);
}

void JpegEncoder::HuffmanSegment(const HuffmanSpec& spec, uint8_t classAndId) {
  Byte(classAndId);
  for (uint8_t c : spec.counts) Byte(c);
  for (uint8_t s : spec.symbols) Byte(s);
}

void JpegEncoder::Headers(const Picture& pic) {
  // SOI, then APP0 "JFIF": version 1.1, no density unit, aspect 1:1, no thumbnail.
  static constexpr uint8_t kApp0[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  m_out.insert(m_out.end(), std::begin(kApp0), std::end(kApp0));
  Word(0xFFDB);
  // 2 length bytes plus two tables of 1 id byte and 64 values.
  Word(132);
  for (int t = 0; t < 2; ++t) {
    Byte(uint8_t(t));
    // Tables are stored in zig-zag order.
    for (int k = 0; k < 64; ++k) Byte(m_quant[t][kZigZag[k]]);
  }
  Word(0xFFC0);
  // 8 bytes of header plus 3 bytes for each of 3 components: id, sampling 0x11 (none), table 0 for
  // Y and 1 for chroma.
  Word(17);
  Byte(8);
  // The declared size, so decoders crop away the padding.
  Word(uint16_t(pic.height));
  Word(uint16_t(pic.width));
  Byte(3);
  for (uint8_t id = 1; id <= 3; ++id) {
    Byte(id);
    Byte(0x11);
    Byte(id == 1 ? 0 : 1);
  }
  Word(0xFFC4);
  // 2 length bytes plus 4 class bytes, 4 times 16 counts, and 12 + 162 + 12 + 162 symbols.
  Word(418);
  HuffmanSegment(DcLuma(), 0x00);
  HuffmanSegment(AcLuma(), 0x10);
  HuffmanSegment(DcChroma(), 0x01);
  HuffmanSegment(AcChroma(), 0x11);
  // One scan of 3 components: Y uses tables 0/0, chroma uses 1/1, spectral range 0 to 63, no
  // approximation.
  static constexpr uint8_t kSos[] = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  m_out.insert(m_out.end(), std::begin(kSos), std::end(kSos));
}

// The separable forward DCT of Arai, Agui and Nakajima over 8 values at a
// step, in place.
void Dct8(float* d, int step) {
  // Writes unscaled outputs back in place; the divisors carry the scaling.
  float* p[8];
  for (int i = 0; i < 8; ++i) p[i] = d + i * step;
  const float t0 = *p[0] + *p[7], t7 = *p[0] - *p[7];
  const float t1 = *p[1] + *p[6], t6 = *p[1] - *p[6];
  const float t2 = *p[2] + *p[5], t5 = *p[2] - *p[5];
  const float t3 = *p[3] + *p[4], t4 = *p[3] - *p[4];
  // Even part.
  float t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  *p[0] = t10 + t11;
  *p[4] = t10 - t11;
  const float z1 = (t12 + t13) * 0.707106781f;
  *p[2] = t13 + z1;
  *p[6] = t13 - z1;
  // Odd part.
  t10 = t4 + t5;
  t11 = t5 + t6;
  t12 = t6 + t7;
  const float z5 = (t10 - t12) * 0.382683433f;
  const float z2 = 0.541196100f * t10 + z5;
  const float z4 = 1.306562965f * t12 + z5;
  const float z3 = t11 * 0.707106781f;
  const float z11 = t7 + z3, z13 = t7 - z3;
  *p[5] = z13 + z2;
  *p[3] = z13 - z2;
  *p[1] = z11 + z4;
  *p[7] = z11 - z4;
}

void JpegEncoder::Block(float* data, const float* divisors, int& dc, const HuffmanCodes& dcCodes,
                        const HuffmanCodes& acCodes) {
  // Rows first, then columns.
  for (int r = 0; r < 8; ++r) Dct8(data + r * 8, 1);
  for (int c = 0; c < 8; ++c) Dct8(data + c, 8);
  int zz[64];
  for (int k = 0; k < 64; ++k) {
    const int n = kZigZag[k];
    // Round to nearest through a positive offset; the range of 8-bit
    // samples keeps every value within the tables.
    const int q = int(data[n] * divisors[n] + 16384.5f) - 16384;
    // Clamping to plus or minus 1023 keeps AC categories at most 10, within the AC tables.
    zz[k] = std::min(std::max(q, -1023), 1023);
  }
  // DC is coded as the difference from this component's previous block; the clamp keeps the
  // category at most 11.
  const int diff = std::min(std::max(zz[0] - dc, -2047), 2047);
  dc = zz[0];
  const int dcCategory = Category(diff);
  Bits(dcCodes.code[dcCategory], dcCodes.size[dcCategory]);
  Bits(Amplitude(diff), dcCategory);
  // The last nonzero coefficient. EOB follows it unless that coefficient is at 63.
  int last = 63;
  while (last > 0 && zz[last] == 0) --last;
  for (int i = 1; i <= last; ++i) {
    int run = 0;
    // Stops because zz[last] is nonzero.
    while (zz[i] == 0) {
      ++run;
      ++i;
    }
    // Each full run of 16 zeros is coded as ZRL (0xF0).
    for (; run >= 16; run -= 16) Bits(acCodes.code[0xF0], acCodes.size[0xF0]);
    const int category = Category(zz[i]);
    // Run in the high nibble, category in the low: two zeros then 5 (category 3) give 0x23.
    const int symbol = (run << 4) | category;
    Bits(acCodes.code[symbol], acCodes.size[symbol]);
    Bits(Amplitude(zz[i]), category);
  }
  if (last != 63) Bits(acCodes.code[0x00], acCodes.size[0x00]);
}

void JpegEncoder::Encode(const Picture& pic) {
  m_out.clear();
  m_out.reserve(size_t(pic.width8) * pic.height8 / 2 + 1024);
  Headers(pic);
  const size_t stride = size_t(pic.width8) * 3;
  const int32_t(&t)[9][256] = m_colour;
  int dcY = 0, dcCb = 0, dcCr = 0;
  float y[64], cb[64], cr[64];
  for (int by = 0; by < pic.height8; by += 8) {
    for (int bx = 0; bx < pic.width8; bx += 8) {
      for (int r = 0; r < 8; ++r) {
        const uint8_t* p = &pic.bgr[size_t(by + r) * stride + size_t(bx) * 3];
        for (int c = 0; c < 8; ++c, p += 3) {
          const int B = p[0], G = p[1], R = p[2];
          // White (255,255,255) gives Y = 255 - 128 = 127; the Cb factors sum to 2, so Cb = 510 >>
          // 16 = 0.
          y[r * 8 + c] = float(((t[0][R] + t[1][G] + t[2][B]) >> 16) - 128);
          cb[r * 8 + c] = float((t[3][R] + t[4][G] + t[5][B]) >> 16);
          cr[r * 8 + c] = float((t[6][R] + t[7][G] + t[8][B]) >> 16);
        }
      }
      // Each component keeps its own DC predictor, and blocks come in scan order Y, Cb, Cr.
      Block(y, m_divisors[0], dcY, m_dcLuma, m_acLuma);
      Block(cb, m_divisors[1], dcCb, m_dcChroma, m_acChroma);
      Block(cr, m_divisors[1], dcCr, m_dcChroma, m_acChroma);
    }
  }
  // Pads the last byte, then writes EOI.
  Flush();
  Word(0xFFD9);
}

}  // namespace

// 1 when the file was written, 0 otherwise, including when memory runs out while loading or
// encoding.
int BMP2JPEG(const char* bmpPath, const char* jpegPath) {
  if (!bmpPath || !jpegPath) return 0;
  Picture pic;
  try {
    if (!LoadBitmap(bmpPath, pic)) {
      LogEx(L"BMP2JPEG: %s is not a complete 24-bit bitmap", bmpPath);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    printf("Not enough memory.\n");
    return 0;
  }
  // Built on the heap and without throwing; a failed allocation returns 0.
  std::unique_ptr<JpegEncoder> encoder(new (std::nothrow) JpegEncoder);
  if (!encoder || !encoder->Init()) return 0;
  try {
    encoder->Encode(pic);
  } catch (const std::bad_alloc&) {
    printf("Not enough memory.\n");
    return 0;
  }
  const std::vector<uint8_t>& bytes = encoder->Bytes();
  // 1 only when ReplaceFileContent reports success for writing all the bytes.
  return ReplaceFileContent(jpegPath, [&](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); }) ? 1
                                                                                                              : 0;
}
