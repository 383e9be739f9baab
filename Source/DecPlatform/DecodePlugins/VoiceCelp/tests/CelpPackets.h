#pragma once
// QCELP-13 packets with random but valid fields, packed by the rate's bit
// table, and the QCP file (RIFF "QLCM") that carries them, for comparing
// decodes with ffmpeg's.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CelpFilters.h"
#include "CelpLsp.h"
#include "CelpTables.h"
#include "LittleEndianBytes.h"

namespace celptest {

// One packet: its rate code and its frame bytes (the rate's bits, most
// significant first, padded to whole bytes).
struct Packet {
  int rate = 0;
  std::vector<uint8_t> bytes;
};

inline int FrameBytes(int rate) {
  switch (rate) {
    case kCelpFull: return 34;
    case kCelpHalf: return 16;
    case kCelpQuarter: return 7;
    case kCelpEighth: return 3;
    default: return 0;
  }
}

// Field values by kind and index.
struct Fields {
  int value[9][16] = {};
  int& operator()(CelpField kind, int index) { return value[kind][index]; }
};

inline Packet Pack(int rate, const Fields& f) {
  Packet p;
  p.rate = rate;
  p.bytes.assign(size_t(FrameBytes(rate)), 0);
  const CelpBitEntry* table = CelpBitTable(rate);
  for (int i = 0; table && i < CelpFrameBits(rate); ++i) {
    const CelpBitEntry& e = table[i];
    if ((f.value[e.kind][e.index] >> e.bit) & 1) p.bytes[size_t(i / 8)] |= uint8_t(0x80 >> (i % 8));
  }
  return p;
}

// What a run of packets shares (one talker's vowel): vector codes whose LSPs
// pass the plausibility checks of every rate, spaced more widely still, as
// no encoder puts LSPs closer, and eighth-rate LSP bits.
struct Spectrum {
  int codes[5] = {};
  int bits[kLspOrder] = {};
};

inline int Between(std::mt19937& rng, int low, int high) { return low + int(rng() % unsigned(high - low + 1)); }

inline Spectrum RandomSpectrum(std::mt19937& rng) {
  PrepareCelpTables();
  Spectrum s;
  for (int& b : s.bits) b = Between(rng, 0, 1);
  for (;;) {
    float lsp[kLspOrder], last = 0.0f;
    for (int j = 0; j < 5; ++j) {
      int entries = 0;
      const float(*book)[2] = LspCodebook(j, &entries);
      s.codes[j] = Between(rng, 0, entries - 1);
      lsp[2 * j] = last + book[s.codes[j]][0];
      lsp[2 * j + 1] = lsp[2 * j] + book[s.codes[j]][1];
      last = lsp[2 * j + 1];
    }
    bool tight = false;
    for (int k = 1; k + 2 < kLspOrder; ++k) tight |= lsp[k + 2] - lsp[k] < 0.08f;
    if (!tight && !LspErasureCheck(lsp, kCelpQuarter) && !LspErasureCheck(lsp, kCelpFull)) return s;
  }
}

// A packet of the rate with fields an encoder could have chosen: the run's
// spectrum, smooth quarter-rate gains, pitch gains of at most 1, fractions only
// below the longest lags, moderate
// codebook gains, no reserved bits; an erasure is a full-rate packet of zero
// bits.
inline Packet RandomPacket(std::mt19937& rng, int rate, const Spectrum& spectrum) {
  // An erasure as a file carries it: a full-rate packet of zero bits.
  if (rate == kCelpErasure) return Pack(kCelpFull, Fields());
  Fields f;
  for (int j = 0; j < 5; ++j) f(kFieldLsp, j) = spectrum.codes[j];
  switch (rate) {
    case kCelpEighth:
      for (int i = 0; i < kLspOrder; ++i) f(kFieldLsp, i) = spectrum.bits[i];
      f(kFieldCbGain, 0) = Between(rng, 0, 3);
      f(kFieldSeed, 0) = Between(rng, 0, 15);
      break;
    case kCelpQuarter: {
      int g = Between(rng, 3, 8);
      for (int i = 0; i < 5; ++i) {
        f(kFieldCbGain, i) = g;
        g = std::min(std::max(g + Between(rng, -2, 2), 0), 15);
      }
      break;
    }
    case kCelpHalf:
    case kCelpFull: {
      for (int k = 0; k < 4; ++k) {
        f(kFieldLag, k) = Between(rng, 1, 127);
        // No encoder adds half a sample to the longest lags (140 and up).
        f(kFieldFraction, k) = f(kFieldLag, k) < 124 ? Between(rng, 0, 1) : 0;
        f(kFieldPitchGain, k) = Between(rng, 1, 3);
      }
      const int subframes = rate == kCelpFull ? 16 : 4;
      for (int i = 0; i < subframes; ++i) {
        f(kFieldCbIndex, i) = Between(rng, 0, 127);
        f(kFieldCbSign, i) = Between(rng, 0, 1);
        f(kFieldCbGain, i) = rate == kCelpFull && i % 4 == 3 ? Between(rng, 0, 3) : Between(rng, 6, 8);
      }
      break;
    }
    default:
      break;
  }
  return Pack(rate, f);
}

// The packet as the plug-in takes it: the rate byte and 34 bytes.
inline std::vector<uint8_t> Padded(const Packet& p) {
  std::vector<uint8_t> out(35, 0);
  out[0] = uint8_t(p.rate);
  std::copy(p.bytes.begin(), p.bytes.end(), out.begin() + 1);
  return out;
}

// A QCP file: "fmt " with the QCELP-13 codec identifier and the rate map,
// "vrat", and the packets in "data", each its rate byte and frame bytes.
inline std::vector<uint8_t> QcpFile(const std::vector<Packet>& packets) {
  using mvtest::Bytes;
  Bytes fmt;
  fmt.push_back(1);  // major version
  fmt.push_back(0);  // minor version
  const uint8_t guid[16] = {0x41, 0x6D, 0x7F, 0x5E, 0x15, 0xB1, 0xD0, 0x11,
                            0xBA, 0x91, 0x00, 0x80, 0x5F, 0xB4, 0xB9, 0x7E};
  fmt.insert(fmt.end(), guid, guid + 16);
  mvtest::Put16(fmt, 2);  // codec version
  std::string name = "Qcelp 13K";
  name.resize(80, '\0');
  fmt.insert(fmt.end(), name.begin(), name.end());
  mvtest::Put16(fmt, 13000);  // average bits per second
  mvtest::Put16(fmt, 35);     // largest packet
  mvtest::Put16(fmt, 160);    // samples per packet
  mvtest::Put16(fmt, 8000);
  mvtest::Put16(fmt, 16);
  mvtest::Put32(fmt, 5);
  const int rates[8][2] = {{34, 4}, {16, 3}, {7, 2}, {3, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  for (const auto& r : rates) {
    fmt.push_back(uint8_t(r[0]));
    fmt.push_back(uint8_t(r[1]));
  }
  for (int i = 0; i < 5; ++i) mvtest::Put32(fmt, 0);

  Bytes data;
  for (const Packet& p : packets) {
    data.push_back(uint8_t(p.rate));
    data.insert(data.end(), p.bytes.begin(), p.bytes.end());
  }
  Bytes file;
  mvtest::PutId(file, "RIFF");
  mvtest::Put32(file, 0);
  mvtest::PutId(file, "QLCM");
  mvtest::PutId(file, "fmt ");
  mvtest::Put32(file, uint32_t(fmt.size()));
  file.insert(file.end(), fmt.begin(), fmt.end());
  mvtest::PutId(file, "vrat");
  mvtest::Put32(file, 8);
  mvtest::Put32(file, 1);
  mvtest::Put32(file, uint32_t(packets.size()));
  mvtest::PutId(file, "data");
  mvtest::Put32(file, uint32_t(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  if (data.size() % 2) file.push_back(0);
  mvtest::Set32(file, 4, uint32_t(file.size() - 8));
  return file;
}

}  // namespace celptest
