// The sample tables. Entry counts are bounded by the payload that holds
// them; QuickTime sound counted in packets is turned into one sample per
// packet here.
#include <algorithm>

#include "Mp4BoxReaders.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace mp4box {

namespace {

using TRACK = Mp4Context::TRACK;

// Saturating narrowing used for every table field, so an entry is never read as negative.
int32_t ClampI32(uint64_t v) { return v > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(v); }

// Entries that the payload holds, at most the count it claims.
size_t Entries(ByteReader& p, size_t entryBytes) {
  // Caps a claimed count by the bytes present. For example, a count of 1,000,000 with 32 bytes of
  // 8-byte entries gives 4. The count read advances the reader before Remaining is taken.
  const uint32_t count = p.U32BE();
  return std::min<size_t>(count, p.Remaining() / entryBytes);
}

// QuickTime sound that is not compression ID -2 and has a positive samples-per-packet value is
// stored per packet, not per audio sample.
bool PacketCounted(const TRACK& t, MP4_FILE_MODE mode) {
  return mode == MP4_MODE_MOV && !t.IsVideo() && t.nCompressionID != -2 && t.nSamplesPerPacket > 0;
}

// mdhd must precede stts, because the frame rate uses the track's duration and timescale as
// already read. The count sum is 64-bit, so many large counts cannot overflow it.
void ReadStts(ByteReader& p, TRACK& t, MP4_FILE_MODE mode) {
  const size_t n = Entries(p, 8);
  std::vector<tagSTTS> entries(n);
  int64_t total = 0;
  for (tagSTTS& e : entries) {
    e.count = ClampI32(p.U32BE());
    e.delta = ClampI32(p.U32BE());
    total += e.count;
  }
  t.bHasSTTS = true;
  t.nSttsConstDelta = 0;
  if (t.IsVideo()) {
    t.nFrameCount = ClampI32(uint64_t(total));
    const int64_t d = t.llDuration;
    if (total > 0) {
      int64_t num, den;
      // An exact division gives timescale over ticks per frame. With duration 500, 20 frames and
      // timescale 600, that is 600/25 = 24 fps. Otherwise both terms are scaled by 4096 to keep a
      // fractional frame length: 30 frames gives 600·4096 over 500·4096/30.
      if (d % total == 0) {
        den = d / total;
        num = t.nTimescale;
      } else {
        den = int64_t(RescaleTime(d, 4096, total));
        num = int64_t(t.nTimescale) * 4096;
      }
      // Halving both terms keeps the ratio roughly intact while making them fit int32.
      while (num > INT32_MAX || den > INT32_MAX) {
        num /= 2;
        den /= 2;
      }
      t.nRateNum = int32_t(num);
      t.nRateDen = int32_t(den);
    }
    t.arSTTS = std::move(entries);
  } else if (PacketCounted(t, mode)) {
    // Every sample is a packet of nSamplesPerPacket.
    t.nSttsConstDelta = t.nSamplesPerPacket;
    // Collapsed to one entry of whole packets; for example, 1920 samples with 64 per packet gives
    // 30 entries of delta 64. Any remainder below one packet is dropped.
    t.arSTTS = {{ClampI32(uint64_t(total / t.nSamplesPerPacket)), t.nSamplesPerPacket}};
  } else {
    t.arSTTS = std::move(entries);
  }
}

void ReadStsc(ByteReader& p, TRACK& t, MP4_FILE_MODE mode) {
  const size_t n = Entries(p, 12);
  // In packet-counting mode each chunk's sample count is divided by the packet size, e.g. 640
  // becomes 10, matching the packet-based time table.
  const bool divide = PacketCounted(t, mode) && t.IsSound();
  t.arSTSC.resize(n);
  for (tagSTSC& e : t.arSTSC) {
    e.firstChunk = ClampI32(p.U32BE());
    e.samplesPerChunk = ClampI32(p.U32BE());
    e.descriptionIndex = ClampI32(p.U32BE());
    if (divide) e.samplesPerChunk /= t.nSamplesPerPacket;
  }
  t.bHasSTSC = true;
}

// A 12-byte-short payload leaves bHasSTSZ unset and the track without sizes.
void ReadStsz(ByteReader& p, TRACK& t, MP4_FILE_MODE mode) {
  uint64_t size = p.U32BE();
  uint64_t count = p.U32BE();
  if (p.Overrun()) return;
  // For sound with a known depth, other than samr, the sample size becomes one frame (bytes per
  // sample times channels): 16-bit stereo gives 4. This applies even when the box lists per-sample
  // sizes; those are then not read.
  if (t.IsSound() && t.dwFourCC != FourCC("samr") && t.nBitsPerSample != 0) {
    const uint64_t frame = uint64_t(t.nBitsPerSample / 8) * uint64_t(std::max(0, t.nChannels));
    if (frame) size = frame;
  }
  // Sizes of 2^31 or more are refused: such a sample is not delivered.
  if (size > uint64_t(INT32_MAX)) return;
  std::vector<tagSTSZ> sizes;
  int64_t largest = 0;
  uint64_t totalBytes = 0;
  if (size) {
    largest = int64_t(size);
    totalBytes = size * count;
  } else {
    // Only variable sizes are read, capped to the 4-byte entries present.
    count = std::min<uint64_t>(count, p.Remaining() / 4);
    sizes.resize(size_t(count));
    for (tagSTSZ& s : sizes) {
      const uint32_t v = p.U32BE();
      // A size of 2^31 or more is kept as -1. It neither raises the largest size nor adds to the
      // total.
      s.size = v > uint32_t(INT32_MAX) ? -1 : int32_t(v);
      largest = std::max<int64_t>(largest, s.size);
      if (s.size > 0) totalBytes += uint32_t(s.size);
    }
  }
  // QuickTime constant-size packets: each packet becomes one sample of nBytesPerFrame bytes, and
  // the count is divided by samples per packet. For example, 1920 with 64 per packet gives 30
  // samples of 68 bytes.
  if (mode == MP4_MODE_MOV && t.nCompressionID != -2 && t.nBytesPerFrame > 0 &&
      t.nSamplesPerPacket > 0 && size) {
    size = uint64_t(t.nBytesPerFrame);
    largest = t.nBytesPerFrame;
    count /= uint64_t(t.nSamplesPerPacket);
    totalBytes = count * size;
  }
  t.bHasSTSZ = true;
  t.nStszConstSize = int32_t(size);
  t.nStszCount = int64_t(count);
  // Constant sizes are also kept as the sound counts read by the chunk path.
  if (t.IsSound() && size) {
    t.nConstSampleCount = ClampI32(count);
    t.nConstSampleSize = int32_t(size);
  }
  t.arSTSZ = std::move(sizes);
  t.nMaxSampleSize = int32_t(largest);
  // Bitrate is total bits times timescale over duration. For example, 3000 frames of 4 bytes at
  // 48000 over 3000 ticks gives 96000 · 16 = 1,536,000. Bytes are capped so that times 8 fits
  // int64; a non-positive duration gives 0.
  const int64_t bitrate =
      t.llDuration > 0 ? RescaleTime(int64_t(std::min<uint64_t>(totalBytes, uint64_t(INT64_MAX) / 8)) * 8,
                                     t.nTimescale, t.llDuration)
                       : 0;
  t.nBitrate = ClampI32(uint64_t(std::max<int64_t>(0, bitrate)));
}

// Used for both stco (32-bit) and co64 (64-bit) offsets; a 64-bit offset above INT64_MAX is stored
// as -1.
void ReadStco(ByteReader& p, TRACK& t, bool wide) {
  const size_t n = Entries(p, wide ? 8 : 4);
  t.arSTCO.resize(n);
  for (tagSTCO& c : t.arSTCO) {
    const uint64_t v = wide ? p.U64BE() : p.U32BE();
    c.offset = v > uint64_t(INT64_MAX) ? -1 : int64_t(v);
  }
  t.bHasSTCO = true;
}

void ReadStss(ByteReader& p, TRACK& t) {
  const size_t n = Entries(p, 4);
  // An empty or count-0 sync table leaves any earlier arSTSS in place.
  if (n == 0) return;
  t.arSTSS.resize(n);
  for (uint32_t& s : t.arSTSS) s = p.U32BE();
}

}  // namespace

bool ReadTable(uint32_t type, ByteReader& p, Mp4Context* ctx) {
  // These three are accepted even with an empty payload; the others refuse an empty one.
  const bool sized = type == FourCC("stco") || type == FourCC("co64") || type == FourCC("stss");
  if (!sized && p.Size() == 0) return false;
  // Without a current track, so before any tkhd, the table is ignored but the walk goes on.
  TRACK* track = ctx ? ctx->GetCurrentTrack() : nullptr;
  if (!track) return true;
  const MP4_FILE_MODE mode = ctx->GetFileMode();
  p.Skip(4);  // version and flags
  switch (type) {
    case FourCC("stts"): ReadStts(p, *track, mode); break;
    case FourCC("stsc"): ReadStsc(p, *track, mode); break;
    case FourCC("stsz"): ReadStsz(p, *track, mode); break;
    case FourCC("stco"): ReadStco(p, *track, false); break;
    case FourCC("co64"): ReadStco(p, *track, true); break;
    default: ReadStss(p, *track); break;
  }
  return true;
}

}  // namespace mp4box
