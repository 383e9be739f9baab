/*
 * Builds AVI files in memory for tests. WriteAvi writes the hdrl list with one strl per stream,
 * then the movi data, then an idx1 list or OpenDML indexes if asked. Open writes a zero size that
 * Close patches once the contents are done, so each Open must be closed in nesting order. In
 * OpenDML mode each stream's indx reserves one 16-byte entry per RIFF part, and each entry is
 * filled when that part's ix## index is written. Layout.dataPos lets tests find every sample's
 * payload bytes.
 */
#include "AviWriter.h"

#include <algorithm>
#include <cstdio>

namespace avitest {

// The header size counts the 40 fixed bytes plus extra. The image size assumes 3 bytes per pixel
// whatever bits says, so 64x48 gives 9216.
Bytes BitmapFormat(int width, int height, uint32_t compression, uint16_t bits, const Bytes& extra) {
  Bytes b;
  Put32(b, uint32_t(40 + extra.size()));
  Put32(b, uint32_t(width));
  Put32(b, uint32_t(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  Put32(b, uint32_t(width * height * 3));
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

Bytes WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate, uint16_t align,
                 uint16_t bits) {
  Bytes b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, byteRate);
  Put16(b, align);
  Put16(b, bits);
  // cbSize is 0 because no extra bytes follow, giving an 18-byte format.
  Put16(b, 0);
  return b;
}

namespace {

// Opens a chunk (or list) and returns the position of its size field.
size_t Open(Bytes& b, const char* id, const char* form = nullptr) {
  PutId(b, id);
  const size_t at = b.size();
  Put32(b, 0);
  if (form) PutId(b, form);
  return at;
}
void Close(Bytes& b, size_t at) {
  // The size counts only the contents, which start 4 bytes after the size field. The pad byte for
  // an odd length comes after the size is set, so the size does not include it.
  Set32(b, at, uint32_t(b.size() - at - 4));
  if (b.size() % 2) b.push_back(0);
}
std::string ChunkId(int stream, const std::string& type) {
  char id[5];
  // The id is a two-digit stream number plus "wb" for "auds" and "dc" for every other type, so
  // stream 1 of type "auds" gives "01wb".
  snprintf(id, sizeof id, "%02d%s", stream, type == "auds" ? "wb" : "dc");
  return id;
}

}  // namespace

Layout WriteAvi(const std::vector<Stream>& streams, const std::vector<Sample>& samples, Index index) {
  Layout out;
  Bytes& b = out.file;
  // Every sample gets written: outside OpenDml all samples go to part 0, and in OpenDml parts
  // covers the highest part used.
  out.dataPos.assign(samples.size(), 0);
  int parts = 1;
  for (const Sample& s : samples) parts = std::max(parts, s.part + 1);
  // Only OpenDml honours Sample::part. Idx1 and None put everything into the single RIFF "AVI "
  // part.
  if (index != Index::OpenDml) parts = 1;

  const size_t riff = Open(b, "RIFF", "AVI ");
  const size_t hdrl = Open(b, "LIST", "hdrl");
  const size_t avih = Open(b, "avih");
  // 40000 microseconds per frame is 25 frames per second.
  Put32(b, 40000);  // microseconds per frame
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  Put32(b, 0);  // initial frames
  Put32(b, uint32_t(streams.size()));
  for (int i = 0; i < 7; ++i) Put32(b, 0);
  Close(b, avih);

  // For each stream, this is the position of its first super index entry. The entries are reserved
  // now and patched once each part's standard index exists.
  std::vector<size_t> superAt(streams.size());
  for (size_t s = 0; s < streams.size(); ++s) {
    const Stream& st = streams[s];
    uint32_t count = 0;
    for (const Sample& x : samples) count += x.stream == int(s);
    const size_t strl = Open(b, "LIST", "strl");
    const size_t strh = Open(b, "strh");
    PutId(b, st.type.c_str());
    Put32(b, st.handler);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);  // initial frames
    Put32(b, st.scale);
    Put32(b, st.rate);
    Put32(b, 0);  // start
    // A length of 0 falls back to the count of samples in this stream.
    Put32(b, st.length ? st.length : count);
    Put32(b, 0);
    // After length come the suggested buffer size, a quality of -1, a sample size of 0 and the
    // 8-byte frame rectangle, which makes a 56-byte strh.
    Put32(b, 0xFFFFFFFFu);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Close(b, strh);
    const size_t strf = Open(b, "strf");
    b.insert(b.end(), st.format.begin(), st.format.end());
    Close(b, strf);
    if (index == Index::OpenDml) {
      const size_t indx = Open(b, "indx");
      // Four longs per entry, subtype 0 and type 0 (index of indexes), then one entry per part,
      // the chunk id and three reserved longs.
      Put16(b, 4);
      b.push_back(0);
      b.push_back(0);  // index of indexes
      Put32(b, uint32_t(parts));
      PutId(b, ChunkId(int(s), st.type).c_str());
      Put32(b, 0);
      Put32(b, 0);
      Put32(b, 0);
      superAt[s] = b.size();
      for (int p = 0; p < parts; ++p) {
        Put64(b, 0);
        Put32(b, 0);
        Put32(b, 0);
      }
      Close(b, indx);
    }
    Close(b, strl);
  }
  Close(b, hdrl);

  // Records one idx1 entry per written sample. The entries are collected in every mode but written
  // only in Idx1 mode.
  struct Entry {
    size_t sample;
    uint32_t offset;  // idx1: from the movi FourCC
  };
  std::vector<Entry> idx1;
  size_t riffPart = riff;
  for (int p = 0; p < parts; ++p) {
    // From the second part on, the previous RIFF is closed and a RIFF "AVIX" is opened, so every
    // part gets its own movi list.
    if (p > 0) {
      Close(b, riffPart);
      riffPart = Open(b, "RIFF", "AVIX");
    }
    const size_t movi = Open(b, "LIST", "movi");
    // Open returns the size field position, so the movi FourCC sits 4 bytes later. If the first
    // chunk follows the FourCC directly, its idx1 offset is 4.
    const size_t moviFcc = movi + 4;
    for (size_t i = 0; i < samples.size(); ++i) {
      const Sample& x = samples[i];
      if ((index == Index::OpenDml ? x.part : 0) != p) continue;
      const std::string id = ChunkId(x.stream, streams[size_t(x.stream)].type);
      // The offset is taken before Open, so it points at the chunk's id rather than its data.
      idx1.push_back({i, uint32_t(b.size() - moviFcc)});
      const size_t c = Open(b, id.c_str());
      // The payload starts right after the 8-byte chunk id and size.
      out.dataPos[i] = int64_t(b.size());
      b.insert(b.end(), x.data.begin(), x.data.end());
      Close(b, c);
    }
    if (index == Index::OpenDml) {
      for (size_t s = 0; s < streams.size(); ++s) {
        char ix[5];
        snprintf(ix, sizeof ix, "ix%02d", int(s));
        // start is the position of the ix chunk's id, which the super index entry records as the
        // chunk's offset.
        const size_t start = b.size();
        const size_t c = Open(b, ix);
        std::vector<size_t> mine;
        for (size_t i = 0; i < samples.size(); ++i)
          if (samples[i].stream == int(s) && samples[i].part == p) mine.push_back(i);
        // Two longs per entry, subtype 0 and type 1 (index of chunks), then the count, the chunk
        // id, the 64-bit base and one reserved long.
        Put16(b, 2);
        b.push_back(0);
        b.push_back(1);  // index of chunks
        Put32(b, uint32_t(mine.size()));
        PutId(b, ChunkId(int(s), streams[s].type).c_str());
        // The base is the movi size field, which lies before all of this part's data. Each entry
        // offset is dataPos minus base, so it points at the payload, not at the chunk header.
        const uint64_t base = movi;  // any base below the data
        Put64(b, base);
        Put32(b, 0);
        for (size_t i : mine) {
          Put32(b, uint32_t(uint64_t(out.dataPos[i]) - base));
          // The top bit marks a sample that is not a key frame.
          Put32(b, uint32_t(samples[i].data.size()) | (samples[i].key ? 0 : 0x80000000u));
        }
        Close(b, c);
        // Each super entry is 16 bytes: a 64-bit offset (high half 0), a size that includes the ix
        // chunk header, and the part's sample count in the duration field.
        const size_t entry = superAt[s] + size_t(p) * 16;
        Set32(b, entry, uint32_t(start));
        Set32(b, entry + 4, 0);
        Set32(b, entry + 8, uint32_t(b.size() - start));
        Set32(b, entry + 12, uint32_t(mine.size()));
      }
    }
    Close(b, movi);
    // idx1 is written once, after the first movi list, and only in Idx1 mode.
    if (p == 0 && index == Index::Idx1) {
      const size_t c = Open(b, "idx1");
      for (const Entry& e : idx1) {
        const Sample& x = samples[e.sample];
        PutId(b, ChunkId(x.stream, streams[size_t(x.stream)].type).c_str());
        // 0x10 is the idx1 key frame flag.
        Put32(b, x.key ? 0x10 : 0);
        Put32(b, e.offset);
        Put32(b, uint32_t(x.data.size()));
      }
      Close(b, c);
    }
    // The last part's RIFF is closed here. Earlier parts are closed when the next one opens.
    if (p == parts - 1) Close(b, riffPart);
  }
  return out;
}

}  // namespace avitest
