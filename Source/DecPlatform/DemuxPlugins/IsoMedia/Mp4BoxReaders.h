#pragma once
// The readers of the leaf boxes. Each gets its payload; false fails the
// parent (and with it the file).
#include <cstdint>

#include "ByteReader.h"
#include "Mp4Context.h"

namespace mp4box {

bool ReadFtyp(ByteReader p, Mp4Context* ctx);
bool ReadMvhd(ByteReader& p, Mp4Context* ctx);
bool ReadTkhd(ByteReader& p, Mp4Context* ctx);
bool ReadMdhd(ByteReader& p, Mp4Context::TRACK* track);
bool ReadHdlr(ByteReader& p, Mp4Context::TRACK* track);
// "stsd", the table boxes and "stss"; other types are skipped.
bool ReadStblChild(uint32_t type, ByteReader& p, Mp4Context* ctx);

// Sample descriptions and what they hold.
bool ReadStsd(ByteReader& p, Mp4Context* ctx);
bool ReadEsds(ByteReader& p, Mp4Context::TRACK* track);
// The sample tables: "stts", "stsc", "stsz", "stco", "co64", "stss".
bool ReadTable(uint32_t type, ByteReader& p, Mp4Context* ctx);

}  // namespace mp4box
