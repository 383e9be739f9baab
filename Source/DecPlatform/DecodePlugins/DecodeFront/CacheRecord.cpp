/*
 * Serialises a MEDIA_FILE_INFO tree into the fixed-width little-endian cache payload and rebuilds
 * it from one. Each record's layout is a single field-list template, run with a Writer that
 * appends bytes or with a Reader that fills fields from a ByteReader, so both directions keep one
 * order. Each program follows the file head with its stream, sub-picture and chapter arrays, where
 * counts replace pointers and pointer slots hold 0. Reading checks every count against the
 * remaining bytes before building the tree through the AVInfo* calls. BuildCacheFile wraps one
 * payload in the head that ParseCacheFile walks.
 */
#include "CacheRecord.h"

#include <cstring>
#include <memory>

namespace {

// This lets ReadMediaInfo drop a half-built record through AVInfoRelease on any early return.
struct InfoDeleter {
  void operator()(MEDIA_FILE_INFO* p) const { AVInfoRelease(p); }
};
using InfoPtr = std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter>;

// The two directions of the record: a field list below is walked once with
// a Writer (fields const) and once with a Reader (fields filled in).
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
  // Bytes go out low byte first, so 0x01020304 is written as 04 03 02 01.
  void operator()(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(uint8_t(v >> (8 * i)));
  }
  void operator()(int32_t v) { (*this)(uint32_t(v)); }
  void operator()(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_out.push_back(uint8_t(v >> (8 * i)));
  }
  void operator()(int64_t v) { (*this)(uint64_t(v)); }
  // The double's bit pattern is copied rather than converted, so reading it back restores the same
  // value.
  void operator()(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof(bits));
    (*this)(bits);
  }
  // The slot is always four bytes, whatever the pointer width.
  void Pointer() { (*this)(uint32_t(0)); }  // no meaning on reading
  template <size_t N>
  void Text(const wchar_t (&text)[N]) {
    // All N elements are written, four bytes each, including the terminator and anything after it.
    for (size_t i = 0; i < N; ++i) (*this)(uint32_t(text[i]));
  }
  template <size_t N>
  void Bytes(const uint8_t (&data)[N]) {
    m_out.insert(m_out.end(), data, data + N);
  }

 private:
  std::vector<uint8_t>& m_out;
};

// Fixed-width reads over the bounded reader.
class Reader {
 public:
  explicit Reader(ByteReader& r) : m_r(r) {}
  void operator()(uint32_t& v) { v = m_r.U32LE(); }
  void operator()(int32_t& v) { v = int32_t(m_r.U32LE()); }
  void operator()(int64_t& v) { v = int64_t(m_r.U64LE()); }
  void operator()(double& v) {
    const uint64_t bits = m_r.U64LE();
    memcpy(&v, &bits, sizeof(v));
  }
  void Pointer() { m_r.Skip(4); }
  template <size_t N>
  void Text(wchar_t (&out)[N]) {
    for (size_t i = 0; i < N; ++i) {
      const uint32_t c = m_r.U32LE();
      // Only code points wide-text formatting can print.
      const bool valid = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
      out[i] = valid ? wchar_t(c) : L'?';
    }
    // The last element is forced to 0, so the text is terminated even when the stored one was not.
    out[N - 1] = 0;
  }
  template <size_t N>
  void Bytes(uint8_t (&out)[N]) {
    m_r.Read(out, N);
  }

 private:
  ByteReader& m_r;
};

// A count is written only when its array exists. For example, nAudioCount 3 with a null
// pAudioStreams writes 0 and no records.
int32_t Effective(int32_t count, const void* array) { return array && count > 0 ? count : 0; }

// The field lists, in file order. V is the record, const for writing.
template <class Io, class V>
void VideoFields(Io& io, V& v) {
  io(v.nWidth);
  io(v.nHeight);
  io(v.dFrameRate);
  io(v.dDuration);
  io(v.nAspectX);
  io(v.nAspectY);
  io(v.dwCompression);
  io(v.nBitCount);
  io(v.dwFlags);
}

template <class Io, class A>
void AudioFields(Io& io, A& a) {
  io(a.nSampleRate);
  io(a.nChannels);
  io(a.nBitsPerSample);
  io(a.nBytesPerSecond);
  io(a.dDuration);
  io(a.dwFlags);
}

// The field order here is the file order. Changing it shifts every later field and changes the
// per-stream size that kStreamInfoBytes states.
template <class Io, class S>
void StreamFields(Io& io, S& s) {
  io(s.nType);
  io(s.dwStreamID);
  io(s.dwFourCC);
  io.Text(s.szCodecName);
  io.Text(s.szCodecDesc);
  VideoFields(io, s.videoInfo);
  AudioFields(io, s.audioInfo);
  io(s.dDuration);
  io(s.nBitrate);
  io(s.nParseState);
  io(s.llStartTime);
  io(s.llStartOffset);
  io.Bytes(s.byReserved);
}

template <class Io, class S>
void SubPicFields(Io& io, S& s) {
  io(s.nType);
  io(s.dwStreamID);
  io(s.dwFourCC);
  io.Bytes(s.byData);
}

// A program's head: its own fields and the counts of its arrays (in place of
// the array pointers, which are stored empty).
struct ProgramHead {
  // These are ProgramInfo's scalar fields, with the array counts the writer derived.
  uint32_t number, id, reserved1, reserved2;
  double duration;
  int32_t bitRate, videoCount, audioCount;
  uint32_t audioID;
  int32_t subPicCount, chapterCount;
};

template <class Io, class H>
void ProgramHeadFields(Io& io, H& h) {
  io(h.number);
  io(h.id);
  io(h.reserved1);
  io(h.reserved2);
  io(h.duration);
  io(h.bitRate);
  io(h.videoCount);
  io(h.audioCount);
  // The slots add up to 64 bytes: 4*4 + 8 + 3*4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 = 64, matching
  // kProgramInfoBytes.
  io.Pointer();
  io.Pointer();
  io(h.audioID);
  io(h.subPicCount);
  io.Pointer();
  io(h.chapterCount);
  io.Pointer();
}

// The file's head; the program count stands in for the program array.
template <class Io, class I, class N>
void MediaInfoFields(Io& io, I& info, N& programs) {
  io(info.dwFourCC);
  io.Text(info.szFormatName);
  io.Text(info.szFormatDesc);
  io(info.dwLibFourCC);
  io(info.nBitrate);
  io(info.dDuration);
  io(programs);
  io.Pointer();  // program array
  io.Pointer();  // release function
}

void WriteProgram(Writer& w, const ProgramInfo& p) {
  const ProgramHead head{p.dwProgramNumber,
                         p.dwProgramID,
                         p.dwReserved1,
                         p.dwReserved2,
                         p.dDuration,
                         p.nBitrate,
                         Effective(p.nVideoCount, p.pVideoStreams),
                         Effective(p.nAudioCount, p.pAudioStreams),
                         p.dwAudioID,
                         Effective(p.nSubPicCount, p.pSubPicStreams),
                         Effective(p.nChapterCount, p.pChapters)};
  // The head carries the Effective counts, so the number of records written always matches the
  // counts a reader will find.
  ProgramHeadFields(w, head);
  for (int i = 0; i < head.videoCount; ++i) StreamFields(w, p.pVideoStreams[i]);
  for (int i = 0; i < head.audioCount; ++i) StreamFields(w, p.pAudioStreams[i]);
  for (int i = 0; i < head.subPicCount; ++i) SubPicFields(w, p.pSubPicStreams[i]);
  for (int i = 0; i < head.chapterCount; ++i) w.Bytes(p.pChapters[i].byData);
}

// A stored count that the remaining bytes can hold, else -1.
int64_t Bounded(int32_t count, size_t recordBytes, size_t remaining) {
  // The product is taken in 64 bits, so it cannot overflow. For example, count 3 at 1148 bytes
  // needs 3444, which is more than 3000 remaining, so the result is -1.
  if (count < 0 || uint64_t(count) * recordBytes > remaining) return -1;
  return count;
}

bool ReadProgram(ByteReader& r, MEDIA_FILE_INFO* info) {
  if (!r.Has(kProgramInfoBytes)) return false;
  Reader read(r);
  ProgramHead head{};
  ProgramHeadFields(read, head);
  ProgramInfo* p = AVInfoAddProgram(info, head.number, head.id);
  if (!p) return false;
  p->dwReserved1 = head.reserved1;
  p->dwReserved2 = head.reserved2;
  p->dDuration = head.duration;
  p->nBitrate = head.bitRate;
  p->dwAudioID = head.audioID;

  // Every count must fit in what is left, all of them together.
  const int64_t v = Bounded(head.videoCount, kStreamInfoBytes, r.Remaining());
  const int64_t a = Bounded(head.audioCount, kStreamInfoBytes, r.Remaining());
  const int64_t s = Bounded(head.subPicCount, kSubPicInfoBytes, r.Remaining());
  const int64_t c = Bounded(head.chapterCount, kChapterBytes, r.Remaining());
  if (v < 0 || a < 0 || s < 0 || c < 0) return false;
  // Each count can pass alone while the total does not. With 3000 bytes left, 2 video and 2 audio
  // streams pass singly at 2296 each but need 4592 together.
  const uint64_t need = uint64_t(v + a) * kStreamInfoBytes + uint64_t(s) * kSubPicInfoBytes +
                        uint64_t(c) * kChapterBytes;
  if (need > r.Remaining()) return false;

  // Video comes first and audio second, as WriteProgram writes them. StreamFields then overwrites
  // the added stream's fields, nType included, with the stored values.
  for (int64_t i = 0; i < v + a; ++i) {
    const AV_STREAM_TYPE type = i < v ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    StreamInfo* stream = AVInfoAddStream(p, type, 0, 0);
    if (!stream) return false;
    StreamFields(read, *stream);
  }
  for (int64_t i = 0; i < s; ++i) {
    SubPicStreamInfo* sub = AVInfoAddSubPicStream(p, 0, 0, 0);
    if (!sub) return false;
    SubPicFields(read, *sub);
  }
  if (c > 0) {
    AVInfoInitChapters(p, int(c));
    // The allocation is checked through the program's fields before any chapter is read into it.
    if (!p->pChapters || p->nChapterCount != c) return false;
    for (int64_t i = 0; i < c; ++i) read.Bytes(p->pChapters[i].byData);
  }
  // Any read past the end fails the program, and with it the whole record.
  return !r.Overrun();
}

}  // namespace

void WriteMediaInfo(std::vector<uint8_t>& out, const MEDIA_FILE_INFO* info) {
  // A null record writes nothing, so the payload is empty.
  if (!info) return;
  Writer w(out);
  const int32_t programs = Effective(info->nProgramCount, info->pPrograms);
  MediaInfoFields(w, *info, programs);
  for (int i = 0; i < programs; ++i) WriteProgram(w, info->pPrograms[i]);
}

std::vector<uint8_t> BuildCacheFile(const MEDIA_FILE_INFO* info) {
  std::vector<uint8_t> file;
  Writer w(file);
  // The head holds the version, an entry count of 1, the library FourCC and a length placeholder
  // of 0 that is patched below.
  w(kCacheVersion);
  w(uint32_t(1));
  w(uint32_t(info ? info->dwLibFourCC : 0));
  w(uint32_t(0));
  const size_t start = file.size();
  WriteMediaInfo(file, info);
  const uint32_t length = uint32_t(file.size() - start);
  // The placeholder is the four bytes just before the payload, little-endian. For example, a
  // 2012-byte payload writes DC 07 00 00.
  for (int i = 0; i < 4; ++i) file[start - 4 + size_t(i)] = uint8_t(length >> (8 * i));
  return file;
}

MEDIA_FILE_INFO* ReadMediaInfo(ByteReader r) {
  if (!r.Has(kMediaInfoBytes)) return nullptr;
  InfoPtr info(AVInfoCreate());
  if (!info) return nullptr;
  Reader read(r);
  int32_t count = 0;
  MediaInfoFields(read, *info, count);
  const int64_t programs = Bounded(count, kProgramInfoBytes, r.Remaining());
  // This is cleared so that ReleaseMediaInfo falls back to AVInfoRelease for this record.
  info->pfnRelease = nullptr;
  if (programs < 0) return nullptr;
  for (int64_t i = 0; i < programs; ++i)
    if (!ReadProgram(r, info.get())) return nullptr;
  // The payload must be used up exactly, so trailing bytes reject the record.
  if (r.Overrun() || r.Remaining() != 0) return nullptr;
  return info.release();
}

MEDIA_FILE_INFO* ParseCacheFile(const uint8_t* data, size_t size, uint32_t libFourCC) {
  ByteReader r(data, size);
  if (r.U32LE() != kCacheVersion || r.Overrun()) return nullptr;
  uint32_t entries = r.U32LE();
  // A file cut right after the version still tries one entry, and Has(8) then ends the loop with
  // null.
  if (r.Overrun()) entries = 1;
  // Each entry takes at least its 8-byte head and an 800-byte record.
  for (uint32_t e = 0; e < entries && r.Has(8); ++e) {
    const uint32_t fourcc = r.U32LE();
    const uint32_t length = r.U32LE();
    // A length shorter than a file head, or longer than the rest of the file, rejects the whole
    // file, not just this entry.
    if (length < kMediaInfoBytes || !r.Has(length)) return nullptr;
    ByteReader payload = r.Sub(length);
    // The first entry whose FourCC matches (any for 0) is parsed and returned, even if it is
    // damaged, and later entries are not tried.
    if (libFourCC != 0 && fourcc != libFourCC) continue;
    return ReadMediaInfo(payload);
  }
  return nullptr;
}
