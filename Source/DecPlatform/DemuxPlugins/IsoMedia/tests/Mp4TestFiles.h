/*
 * Builds MP4 and QuickTime file images in memory, byte for byte. Be, Tag and Append write
 * big-endian numbers, four-character codes and raw bytes. Box and FullBox wrap a finished payload
 * in its size and type, so every container is built inner part first and then wrapped. A TrackSpec
 * holds one track's header values and sample tables, and Trak turns it into a whole trak box; Moov
 * places the tracks after an mvhd, and Movie lays out the file. Each builder returns a new vector
 * and shares no state.
 */
#pragma once
// Small MP4 and QuickTime files built box by box, for the tests of cases
// ffmpeg does not write.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mp4test {

using Bytes = std::vector<uint8_t>;

// Big-endian, in `bytes` bytes (zeros above the eighth).
inline void Be(Bytes& b, uint64_t v, int bytes) {
  // Bytes past the eighth are written as zeros because shifting a 64-bit value by 64 or more is
  // undefined; for example Be(b, 0x0102, 3) appends 00 01 02, and Be(b, 0, 16) appends sixteen
  // zeros.
  for (int i = bytes - 1; i >= 0; --i) b.push_back(i < 8 ? uint8_t(v >> (8 * i)) : 0);
}
// Only the first four characters are written, so the tag must have at least four.
inline void Tag(Bytes& b, const std::string& t) { b.insert(b.end(), t.begin(), t.begin() + 4); }
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes Box(const std::string& type, const Bytes& payload) {
  Bytes b;
  // The size also counts the 4-byte size and the 4-byte type, so an empty payload gives an 8-byte
  // box; only the low 32 bits of the size are written.
  Be(b, payload.size() + 8, 4);
  Tag(b, type);
  Append(b, payload);
  return b;
}
// A full box: version and flags, then the payload.
inline Bytes FullBox(const std::string& type, const Bytes& payload, uint8_t version = 0) {
  Bytes p = {version, 0, 0, 0};
  Append(p, payload);
  return Box(type, p);
}

inline Bytes Ftyp(const std::string& major, const std::vector<std::string>& compatible = {}) {
  Bytes p;
  Tag(p, major);
  Be(p, 0, 4);
  for (const std::string& c : compatible) Tag(p, c);
  return Box("ftyp", p);
}

struct TrackSpec {
  uint32_t id = 1;
  std::string handler = "vide";
  std::string format = "avc1";
  uint32_t timescale = 600;
  uint32_t duration = 600;
  std::vector<std::pair<uint32_t, uint32_t>> stts;  // count, delta
  std::vector<std::array<uint32_t, 3>> stsc;         // first chunk, samples, description
  // When nonzero, stsz gives every sample this size for sizeCount samples, and sizes is not
  // written.
  uint32_t constSize = 0;
  uint32_t sizeCount = 0;  // with constSize
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> stco;
  // Left empty, no stss box is written.
  std::vector<uint32_t> stss;
  uint16_t channels = 2;
  uint16_t sampleBits = 16;
  uint16_t soundVersion = 0;
  Bytes entryChildren;      // boxes after the sample entry's fields
  bool edtsFirst = false;   // an edit list before the track header
};

inline Bytes SampleEntry(const TrackSpec& t) {
  Bytes e;
  Tag(e, t.format);
  Be(e, 0, 6);
  Be(e, 1, 2);  // data reference index
  if (t.handler == "vide") {
    Be(e, 0, 16);
    Be(e, 176, 2);
    Be(e, 144, 2);
    Be(e, 0x00480000, 4);
    Be(e, 0x00480000, 4);
    Be(e, 0, 4);
    Be(e, 1, 2);
    Be(e, 0, 32);  // compressor name
    Be(e, 24, 2);
    Be(e, 0xFFFF, 2);
  } else {
    Be(e, t.soundVersion, 2);
    Be(e, 0, 6);
    Be(e, t.channels, 2);
    Be(e, t.sampleBits, 2);
    Be(e, 0, 2);
    Be(e, 0, 2);
    // The track timescale is shifted left 16 bits into the rate field: 44100 becomes 0xAC440000,
    // and a timescale of 65536 or more loses its high bits to the 4-byte field.
    Be(e, uint64_t(t.timescale) << 16, 4);
  }
  Append(e, t.entryChildren);
  Bytes withSize;
  // The 4 added bytes are the entry's own size field; e already holds its type.
  Be(withSize, e.size() + 4, 4);
  Append(withSize, e);
  return withSize;
}

inline Bytes Trak(const TrackSpec& t) {
  Bytes tkhd;
  Be(tkhd, 0, 8);
  Be(tkhd, t.id, 4);
  Be(tkhd, 0, 4);
  Be(tkhd, t.duration, 4);
  Be(tkhd, 0, 60);
  Bytes mdhd;
  Be(mdhd, 0, 8);
  Be(mdhd, t.timescale, 4);
  Be(mdhd, t.duration, 4);
  Be(mdhd, 0, 4);
  Bytes hdlr;
  Be(hdlr, 0, 4);
  Tag(hdlr, t.handler);
  Be(hdlr, 0, 13);
  Bytes stsd;
  Be(stsd, 1, 4);
  Append(stsd, SampleEntry(t));
  Bytes stts, stsc, stsz, stco, stss;
  Be(stts, t.stts.size(), 4);
  for (auto& e : t.stts) {
    Be(stts, e.first, 4);
    Be(stts, e.second, 4);
  }
  Be(stsc, t.stsc.size(), 4);
  for (auto& e : t.stsc)
    for (uint32_t v : e) Be(stsc, v, 4);
  Be(stsz, t.constSize, 4);
  Be(stsz, t.constSize ? t.sizeCount : t.sizes.size(), 4);
  if (!t.constSize)
    for (uint32_t s : t.sizes) Be(stsz, s, 4);
  Be(stco, t.stco.size(), 4);
  for (uint32_t o : t.stco) Be(stco, o, 4);
  Bytes stbl = FullBox("stsd", stsd);
  Append(stbl, FullBox("stts", stts));
  Append(stbl, FullBox("stsc", stsc));
  Append(stbl, FullBox("stsz", stsz));
  Append(stbl, FullBox("stco", stco));
  if (!t.stss.empty()) {
    Be(stss, t.stss.size(), 4);
    for (uint32_t s : t.stss) Be(stss, s, 4);
    Append(stbl, FullBox("stss", stss));
  }
  Bytes minf = Box("stbl", stbl);
  Bytes mdia = FullBox("mdhd", mdhd);
  Append(mdia, FullBox("hdlr", hdlr));
  Append(mdia, Box("minf", minf));
  Bytes trak;
  // The edit box is always empty; edtsFirst only moves it ahead of tkhd.
  if (t.edtsFirst) Append(trak, Box("edts", {}));
  Append(trak, FullBox("tkhd", tkhd));
  if (!t.edtsFirst) Append(trak, Box("edts", {}));
  Append(trak, Box("mdia", mdia));
  return Box("trak", trak);
}

inline Bytes Mvhd(uint32_t timescale = 600, uint32_t duration = 600) {
  Bytes p;
  Be(p, 0, 8);
  Be(p, timescale, 4);
  Be(p, duration, 4);
  Be(p, 0, 80);
  return FullBox("mvhd", p);
}

inline Bytes Moov(const std::vector<TrackSpec>& tracks) {
  Bytes p = Mvhd();
  for (const TrackSpec& t : tracks) Append(p, Trak(t));
  return Box("moov", p);
}

// ftyp (24 bytes), an mdat whose payload spans bytes 32 to 32 + mdatBytes,
// then the moov.
constexpr uint32_t kMdatStart = 32;
inline Bytes Movie(const std::vector<TrackSpec>& tracks, uint32_t mdatBytes = 65536,
                   const std::string& brand = "isom") {
  Bytes f = Ftyp(brand, {"mp41", "mp41"});
  Append(f, Box("mdat", Bytes(mdatBytes, 0x11)));
  Append(f, Moov(tracks));
  return f;
}

}  // namespace mp4test
