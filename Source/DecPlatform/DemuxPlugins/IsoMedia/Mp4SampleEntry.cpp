// The sample description: the first entry of a video or sound track, with
// the decoder configuration it carries (avcC, esds, SMI, wave).
#include <cmath>
#include <cstring>

#include "IsoCodecTags.h"
#include "Mp4Boxes.h"
#include "Mp4BoxReaders.h"
#include "PortTypes.h"

namespace mp4box {

namespace {

using TRACK = Mp4Context::TRACK;

// Replaces, not appends to, the first configuration buffer; a later avcC, esds or SMI box
// overwrites an earlier one.
void SetExtra(TRACK* track, const uint8_t* data, size_t size) {
  if (track) track->pExtra[0].assign(data, data + size);
}

// The next child box header; false when none fits or its size cannot.
bool ChildBox(ByteReader& p, uint32_t* type, ByteReader* body) {
  // Reads a size and a little-endian type. A size below 8 cannot cover its own header and stops
  // the child loop. The body is clipped to what remains, e.g. a claimed size of 108 with 50 bytes
  // left gives a 50-byte body.
  if (p.Remaining() < 8) return false;
  const uint32_t size = p.U32BE();
  *type = p.U32LE();
  if (size < 8) return false;
  *body = p.Sub(std::min<size_t>(size - 8, p.Remaining()));
  return true;
}

void ReadSmi(ByteReader& p, TRACK* track) {
  const uint8_t* start = p.Current();
  const size_t held = p.Size();
  p.Skip(4);
  const uint32_t length = p.U32BE();
  if (length == 0 || p.Overrun() || !track) return;
  // At most what the box holds of its first length + 8 bytes.
  const size_t copy = std::min<size_t>(size_t(length) + 8, held);
  // The layout is 90 bytes starting with "SVQ3" and zero-filled, then the SMI box from its start.
  // The buffer is min(length, held) + 98 bytes, which leaves min(length, held) + 8 bytes after
  // offset 90. That always covers copy = min(length + 8, held).
  std::vector<uint8_t> extra(std::min<size_t>(length, held) + 98, 0);
  memcpy(extra.data(), "SVQ3", 4);
  memcpy(extra.data() + 90, start, copy);
  track->pExtra[0] = std::move(extra);
}

// Field order read here: the format, 24 bytes up to the width, width and height as 16-bit values,
// 14 bytes, a 32-byte name, and 4 bytes. Child boxes follow until ChildBox fails.
void ReadVisual(ByteReader& e, TRACK* track) {
  const uint32_t format = e.U32LE();
  e.Skip(24);
  const int32_t width = e.U16BE();
  const int32_t height = e.U16BE();
  e.Skip(14);
  uint8_t name[32];
  e.Read(name, 32);
  e.Skip(4);
  bool fourccSet = false;
  uint32_t type;
  ByteReader body;
  while (ChildBox(e, &type, &body)) {
    switch (type) {
      case FourCC("avcC"): SetExtra(track, body.Current(), body.Size()); break;
      case FourCC("esds"): {
        // The FourCC is cleared first so a value set by ReadEsds can be told apart. If ReadEsds
        // sets none, the previous value is restored.
        const uint32_t before = track ? track->dwFourCC : 0;
        if (track) track->dwFourCC = 0;
        ReadEsds(body, track);
        if (track && track->dwFourCC) fourccSet = true;
        else if (track) track->dwFourCC = before;
        break;
      }
      case FourCC("SMI "): ReadSmi(body, track); break;
      default: break;
    }
  }
  if (!track) return;
  track->nWidth = width;
  track->nHeight = height;
  // A first byte below 32 is taken as a length prefix and skipped, not used as a count. The text
  // is copied up to its NUL, at most 31 bytes, so szCompressor always keeps a terminator.
  const uint8_t* text = name[0] < 32 ? name + 1 : name;
  const size_t room = name[0] < 32 ? 31 : 32;
  size_t n = 0;
  while (n < room && n < 31 && text[n]) ++n;
  memset(track->szCompressor, 0, sizeof(track->szCompressor));
  memcpy(track->szCompressor, text, n);
  // The entry's format is the FourCC unless an esds child set one.
  if (!fourccSet) track->dwFourCC = format;
}

// QuickTime's sound extension: QDM2 configuration, or the esds of an
// "mp4a" entry two boxes in.
void ReadWave(ByteReader& w, TRACK* track) {
  // An empty box is ignored. The first child's size must exceed 11, because the next four bytes
  // after its size and type are read as its format.
  if (w.Size() == 0) return;
  const uint32_t first = w.U32BE();
  w.U32LE();
  if (first <= 11 || w.Overrun()) return;
  const uint32_t data = w.U32LE();
  if (data == FourCC("QDM2")) {
    // Current() - Pos() steps back to the start of the payload, so the configuration runs from its
    // fifth byte to the end.
    if (track && w.Size() >= 4) SetExtra(track, w.Current() - w.Pos() + 4, w.Size() - 4);
    return;
  }
  // The rest of the first child is skipped. The second child's size and type are read, and for
  // "mp4a" its whole body is skipped, so the esds looked for is the third child.
  w.Skip(first - 12);
  const uint32_t second = w.U32BE();
  w.U32LE();
  if (data != FourCC("mp4a") || second < 8) return;
  w.Skip(second - 8);
  uint32_t type;
  ByteReader body;
  if (ChildBox(w, &type, &body) && type == FourCC("esds")) ReadEsds(body, track);
}

// Versions 0 to 2 of the sound description are handled. Version 1 adds three 32-bit packet fields
// and 4 more bytes. Version 2 replaces the rate and channel count with a 64-bit double rate and a
// 32-bit channel count.
void ReadAudio(ByteReader& e, TRACK* track, MP4_FILE_MODE mode) {
  uint32_t format = e.U32LE();
  e.Skip(8);
  const uint16_t version = e.U16BE();
  e.Skip(6);
  int32_t channels = e.U16BE();
  const uint16_t sampleSize = e.U16BE();
  const int32_t compressionID = int16_t(e.U16BE());
  e.Skip(2);
  // The rate is 16.16 fixed point and only the integer part is kept; for example, 0xAC440000 gives
  // 44100.
  int32_t rate = int32_t(e.U32BE() >> 16);
  int32_t perPacket = 0, bytesPerPacket = 0, bytesPerFrame = 0;
  if (version == 1) {
    perPacket = int32_t(std::min<uint32_t>(e.U32BE(), INT32_MAX));
    bytesPerPacket = int32_t(std::min<uint32_t>(e.U32BE(), INT32_MAX));
    bytesPerFrame = int32_t(std::min<uint32_t>(e.U32BE(), INT32_MAX));
    e.Skip(4);
  } else if (version == 2) {
    e.Skip(4);
    const uint64_t bits = e.U64BE();
    double value;
    memcpy(&value, &bits, sizeof value);
    // The double is copied bit for bit and rounded. NaN, infinity, negatives and values of
    // INT32_MAX or more give 0. Channels are capped at 0xFFFF.
    rate = std::isfinite(value) && value >= 0 && value < double(INT32_MAX) ? int32_t(value + 0.5) : 0;
    channels = int32_t(std::min<uint32_t>(e.U32BE(), 0xFFFF));
    e.Skip(20);
  }
  // The stored FourCC is remapped by the sample size in the entry, which overrides the format's
  // own byte order or depth. The tests show twos at 8 bits becomes sowt, raw at 16 becomes twos,
  // and sowt at 24 becomes in24.
  int id = codec_get_id(codec_movaudio_tags, format);
  if ((id == 31 || id == 32) && sampleSize == 16) {
    id = 50000;
    format = FourCC("twos");
  } else if ((id == 10000 || id == 50000) && sampleSize == 8) {
    id = 31;
    format = FourCC("sowt");
  } else if ((id == 10000 || id == 50000) && sampleSize == 24) {
    id = 50005;
    format = FourCC("in24");
  }
  int32_t bits = av_get_bits_per_sample(id);
  // These three values are fixed for samr, whatever the entry says.
  if (format == FourCC("samr")) {
    channels = 1;
    bits = 16;
    rate = 8000;
  }
  uint32_t type;
  ByteReader body;
  // Only the first child after the fixed fields is examined.
  if (ChildBox(e, &type, &body)) {
    if (type == FourCC("wave")) ReadWave(body, track);
    else if (type == FourCC("esds")) ReadEsds(body, track);
  }
  if (!track) return;
  track->dwFourCC = format;
  track->nChannels = channels;
  track->nBitsPerSample = bits;
  track->nSampleRate = rate;
  // The packet fields are kept only in QuickTime mode. The sample-table readers test them to
  // switch to packet counting.
  if (mode == MP4_MODE_MOV) {
    track->nCompressionID = compressionID;
    track->nSamplesPerPacket = perPacket;
    track->nBytesPerPacket = bytesPerPacket;
    track->nBytesPerFrame = bytesPerFrame;
    // Zero ima4 fields get defaults: 64 samples and 34 bytes per packet, and 34 bytes per channel
    // per frame, e.g. 68 for stereo.
    if (format == FourCC("ima4")) {
      if (!track->nSamplesPerPacket) track->nSamplesPerPacket = 64;
      if (!track->nBytesPerPacket) track->nBytesPerPacket = 34;
      if (!track->nBytesPerFrame) track->nBytesPerFrame = 34 * channels;
    }
  }
}

}  // namespace

// Walks nested descriptors, skipping version and flags first. A tag-3 descriptor is followed by 3
// skipped bytes, anything else by 2. Without a tag-4 descriptor the box is still accepted, so the
// track keeps what it had.
bool ReadEsds(ByteReader& p, TRACK* track) {
  if (p.Size() == 0) return false;
  p.Skip(4);
  int tag, header;
  MPEG4ReadDescr(p, &tag, &header);
  p.Skip(tag == 3 ? 3 : 2);
  MPEG4ReadDescr(p, &tag, &header);
  // Returns true, not false, so a malformed esds never refuses the file.
  if (tag != 4 || p.Overrun()) return true;
  const uint8_t objectType = p.U8();
  p.Skip(12);
  // The object type's 8 bits are mapped through the object type table. Only IDs 1 and 49 change
  // the FourCC.
  const int id = codec_get_id(ff_mp4_obj_type, objectType);
  if (track && id == 1) track->dwFourCC = FourCC("MP1V");
  if (track && id == 49) track->dwFourCC = FourCC("MP2V");
  // A tag-5 descriptor's bytes become the configuration, clipped to what the box still holds.
  const uint32_t length = MPEG4ReadDescr(p, &tag, &header);
  if (tag == 5 && !p.Overrun()) {
    const size_t n = std::min<size_t>(length, p.Remaining());
    SetExtra(track, p.Current(), n);
    p.Skip(n);
  }
  return true;
}

// The handler comes from an hdlr box read earlier on the current track. With no hdlr yet, neither
// entry reader runs, but the track is still marked as having stsd.
bool ReadStsd(ByteReader& p, Mp4Context* ctx) {
  if (p.Size() == 0) return false;
  TRACK* track = ctx ? ctx->GetCurrentTrack() : nullptr;
  p.Skip(8);
  uint32_t size = p.U32BE();
  // Skips version, flags and the entry count. A zero first-entry size means the rest of the box.
  // The size field is already consumed, hence size - 4 for the entry.
  if (size == 0) size = uint32_t(std::min<size_t>(p.Size() - 8, UINT32_MAX));
  if (p.Overrun() || size < 8) return false;
  ByteReader entry = p.Sub(std::min<size_t>(size - 4, p.Remaining()));
  const uint32_t handler = track ? track->dwHandler : 0;
  // An "MPEG" handler refuses the whole box, which the tests show makes the walk fail.
  if (handler == FourCC("MPEG")) return false;
  if (handler == FourCC("vide")) ReadVisual(entry, track);
  else if (handler == FourCC("soun")) ReadAudio(entry, track, ctx->GetFileMode());
  if (track) track->bHasSTSD = true;
  return true;
}

}  // namespace mp4box
