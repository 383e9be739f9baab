// The file type and the movie, track and media headers.
#include "Mp4BoxReaders.h"
#include "PortTypes.h"

namespace mp4box {

// Brands are read little-endian so they compare with FourCC() values. Fewer than 12 payload bytes,
// or no context, refuses the box. A true result from SetMajorBrand settles the mode and skips the
// compatible list; otherwise compatible brands are tried in order until one is accepted.
bool ReadFtyp(ByteReader p, Mp4Context* ctx) {
  if (p.Size() < 12 || !ctx) return false;
  if (ctx->SetMajorBrand(p.U32LE())) return true;
  p.U32BE();  // minor version
  while (p.Remaining() >= 4)
    if (ctx->SetCompatibleBrand(p.U32LE())) break;
  return true;
}

namespace {

// Version 1 has 64-bit times and durations.
struct Times {
  uint32_t timescaleOrID;
  uint64_t duration;
};

// Shared layout of mvhd, tkhd and mdhd: version and flags, then creation and modification times (4
// bytes each in version 0, 8 in version 1), then the timescale (or the track ID for tkhd). tkhd
// has 4 more bytes before the duration. In version 0 the ID or timescale starts at payload offset
// 12.
Times ReadVersioned(ByteReader& p, bool trackHeader) {
  const uint8_t version = p.U8();
  p.Skip(3);
  Times t{};
  const size_t timeBytes = version == 1 ? 8 : 4;
  p.Skip(2 * timeBytes);
  t.timescaleOrID = p.U32BE();
  if (trackHeader) p.Skip(4);
  t.duration = version == 1 ? p.U64BE() : p.U32BE();
  return t;
}

// Saturating narrowing: 0x1'0000'0000 gives INT32_MAX.
int32_t ClampI32(uint64_t v) { return v > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(v); }
int64_t ClampI64(uint64_t v) { return v > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v); }

}  // namespace

bool ReadMvhd(ByteReader& p, Mp4Context* ctx) {
  if (p.Size() == 0) return false;
  const Times t = ReadVersioned(p, false);
  if (p.Overrun()) return false;
  if (ctx) {
    // A movie timescale of 0 is stored as 1, so later movie-level divisions have a non-zero
    // divisor.
    ctx->nTimescale = t.timescaleOrID ? ClampI32(t.timescaleOrID) : 1;
    ctx->llDuration = ClampI64(t.duration);
  }
  return true;
}

bool ReadTkhd(ByteReader& p, Mp4Context* ctx) {
  if (p.Size() == 0) return false;
  const Times t = ReadVersioned(p, true);
  if (p.Overrun()) return false;
  if (ctx) {
    const int32_t id = int32_t(t.timescaleOrID);
    // The new track becomes current, so the hdlr, mdhd, stsd and table boxes read next are stored
    // on it through GetCurrentTrack.
    ctx->AddTrack(id);
    ctx->SetCurrentTrack(id);
  }
  return true;
}

bool ReadMdhd(ByteReader& p, Mp4Context::TRACK* track) {
  if (p.Size() == 0) return false;
  const Times t = ReadVersioned(p, false);
  if (p.Overrun()) return false;
  if (track) {
    // A time scale of 0 leaves the track unreadable rather than divided by.
    track->nTimescale = ClampI32(t.timescaleOrID);
    track->llDuration = ClampI64(t.duration);
  }
  return true;
}

bool ReadHdlr(ByteReader& p, Mp4Context::TRACK* track) {
  if (p.Size() < 4) return false;
  // Skips version and flags plus the 4-byte pre-defined field. The handler type is stored only if
  // all 12 bytes were present.
  p.Skip(8);
  const uint32_t handler = p.U32LE();
  if (track && !p.Overrun()) track->dwHandler = handler;
  return true;  // the name is not used
}

// Unknown children return true, so they are skipped without ending the walk. Only a reader's false
// result refuses.
bool ReadStblChild(uint32_t type, ByteReader& p, Mp4Context* ctx) {
  switch (type) {
    case FourCC("stsd"):
      return ReadStsd(p, ctx);
    case FourCC("stts"): case FourCC("stsc"): case FourCC("stsz"): case FourCC("stco"):
    case FourCC("co64"): case FourCC("stss"):
      return ReadTable(type, p, ctx);
    default:
      return true;
  }
}

}  // namespace mp4box
