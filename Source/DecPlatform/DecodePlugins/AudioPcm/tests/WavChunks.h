/*
 * Walks a RIFF/WAVE buffer chunk by chunk after checking its RIFF and WAVE tags, copying the fmt
 * chunk and decoding its format fields. It copies the data chunk and stops there, and succeeds
 * only when a fmt chunk came before that data chunk.
 */
#pragma once
// The fmt and data chunks of a WAV fixture, found by walking its chunks.
#include <cstdint>
#include <vector>

#include "ByteReader.h"

struct WavChunks {
  std::vector<uint8_t> fmt;
  std::vector<uint8_t> data;
  int tag = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
};

inline bool ReadWavChunks(const std::vector<uint8_t>& file, WavChunks* out) {
  ByteReader r(file.data(), file.size());
  if (r.U32BE() != 0x52494646u) return false;  // "RIFF"
  r.Skip(4);
  if (r.U32BE() != 0x57415645u) return false;  // "WAVE"
  while (r.Has(8)) {
    const uint32_t id = r.U32BE();
    const uint32_t size = r.U32LE();
    // A size past the end is clamped to what remains, so a truncated last chunk is still read.
    ByteReader body = r.Sub(size < r.Remaining() ? size : r.Remaining());
    if (id == 0x666D7420u) {  // "fmt "
      out->fmt.assign(body.Current(), body.Current() + body.Size());
      out->tag = body.U16LE();
      out->channels = body.U16LE();
      out->rate = int(body.U32LE());
      body.Skip(4);
      out->blockAlign = body.U16LE();
      out->bits = body.U16LE();
    } else if (id == 0x64617461u) {  // "data"
      out->data.assign(body.Current(), body.Current() + body.Size());
      return !out->fmt.empty();
    }
    // An odd-sized body is followed by one pad byte.
    if (size & 1) r.Skip(1);
  }
  return false;
}
