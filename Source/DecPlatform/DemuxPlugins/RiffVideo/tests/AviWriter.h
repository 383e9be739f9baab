#pragma once
// A tiny AVI writer for the tests: hand-made files with idx1, with OpenDML
// super and standard indexes over RIFF AVIX parts, or with no index at all.
#include <cstdint>
#include <string>
#include <vector>

#include "LittleEndianBytes.h"

namespace avitest {

using mvtest::Bytes;
using mvtest::Put16;
using mvtest::Put32;
using mvtest::Put64;
using mvtest::PutId;
using mvtest::Set32;

struct Stream {
  std::string type;  // "vids", "auds" or any other
  uint32_t handler = 0;
  uint32_t scale = 1;
  uint32_t rate = 25;
  uint32_t length = 0;  // 0: the number of samples
  Bytes format;         // strf
};

struct Sample {
  int stream;
  Bytes data;
  bool key = true;
  int part = 0;  // which RIFF part (0 the AVI one, then AVIX)
};

enum class Index { None, Idx1, OpenDml };

struct Layout {
  Bytes file;
  std::vector<int64_t> dataPos;  // per sample, the data after its header
};

Layout WriteAvi(const std::vector<Stream>& streams, const std::vector<Sample>& samples, Index index);

// A 40-byte bitmap header, plus extra bytes.
Bytes BitmapFormat(int width, int height, uint32_t compression, uint16_t bits, const Bytes& extra = {});
// A wave format: tag, channels, rate, bytes per second, block align, bits.
Bytes WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate, uint16_t align,
                 uint16_t bits);

}  // namespace avitest
