#include "CacheRecord.h"

#include <cstring>
#include <memory>

namespace {

struct InfoDeleter {
  void operator()(MEDIA_FILE_INFO* p) const { AVInfoRelease(p); }
};
using InfoPtr = std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter>;

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_out.push_back(uint8_t(v >> (8 * i)));
  }
  void I64(int64_t v) { U64(uint64_t(v)); }
  void F64(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof(bits));
    U64(bits);
  }
  void Pointer() { U32(0); }  // no meaning on reading
  void Text(const wchar_t* text, size_t count) {
    for (size_t i = 0; i < count; ++i) U32(uint32_t(text[i]));
  }
  void Bytes(const uint8_t* data, size_t count) { m_out.insert(m_out.end(), data, data + count); }

 private:
  std::vector<uint8_t>& m_out;
};

// Fixed-width reads over the bounded reader.
int32_t I32(ByteReader& r) { return int32_t(r.U32LE()); }
int64_t I64(ByteReader& r) { return int64_t(r.U64LE()); }
double F64(ByteReader& r) {
  const uint64_t bits = r.U64LE();
  double v;
  memcpy(&v, &bits, sizeof(v));
  return v;
}
void Text(ByteReader& r, wchar_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = r.U32LE();
    // Only code points wide-text formatting can print.
    const bool valid = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    out[i] = valid ? wchar_t(c) : L'?';
  }
  out[count - 1] = 0;
}

template <size_t N>
constexpr size_t Count(const wchar_t (&)[N]) {
  return N;
}

int32_t Effective(int32_t count, const void* array) { return array && count > 0 ? count : 0; }

void WriteVideo(Writer& w, const xVideoInfo& v) {
  w.I32(v.nWidth);
  w.I32(v.nHeight);
  w.F64(v.dFrameRate);
  w.F64(v.dDuration);
  w.I32(v.nAspectX);
  w.I32(v.nAspectY);
  w.U32(v.dwCompression);
  w.I32(v.nBitCount);
  w.U32(v.dwFlags);
}

void ReadVideo(ByteReader& r, xVideoInfo& v) {
  v.nWidth = I32(r);
  v.nHeight = I32(r);
  v.dFrameRate = F64(r);
  v.dDuration = F64(r);
  v.nAspectX = I32(r);
  v.nAspectY = I32(r);
  v.dwCompression = r.U32LE();
  v.nBitCount = I32(r);
  v.dwFlags = r.U32LE();
}

void WriteAudio(Writer& w, const xAudioInfo& a) {
  w.I32(a.nSampleRate);
  w.I32(a.nChannels);
  w.I32(a.nBitsPerSample);
  w.I32(a.nBytesPerSecond);
  w.F64(a.dDuration);
  w.U32(a.dwFlags);
}

void ReadAudio(ByteReader& r, xAudioInfo& a) {
  a.nSampleRate = I32(r);
  a.nChannels = I32(r);
  a.nBitsPerSample = I32(r);
  a.nBytesPerSecond = I32(r);
  a.dDuration = F64(r);
  a.dwFlags = r.U32LE();
}

void WriteStream(Writer& w, const StreamInfo& s) {
  w.I32(s.nType);
  w.U32(s.dwStreamID);
  w.U32(s.dwFourCC);
  w.Text(s.szCodecName, Count(s.szCodecName));
  w.Text(s.szCodecDesc, Count(s.szCodecDesc));
  WriteVideo(w, s.videoInfo);
  WriteAudio(w, s.audioInfo);
  w.F64(s.dDuration);
  w.I32(s.nBitrate);
  w.I32(s.nParseState);
  w.I64(s.llStartTime);
  w.I64(s.llStartOffset);
  w.Bytes(s.byReserved, sizeof(s.byReserved));
}

void ReadStream(ByteReader& r, StreamInfo& s) {
  s.nType = I32(r);
  s.dwStreamID = r.U32LE();
  s.dwFourCC = r.U32LE();
  Text(r, s.szCodecName, Count(s.szCodecName));
  Text(r, s.szCodecDesc, Count(s.szCodecDesc));
  ReadVideo(r, s.videoInfo);
  ReadAudio(r, s.audioInfo);
  s.dDuration = F64(r);
  s.nBitrate = I32(r);
  s.nParseState = I32(r);
  s.llStartTime = I64(r);
  s.llStartOffset = I64(r);
  r.Read(s.byReserved, sizeof(s.byReserved));
}

void WriteProgram(Writer& w, const ProgramInfo& p) {
  w.U32(p.dwProgramNumber);
  w.U32(p.dwProgramID);
  w.U32(p.dwReserved1);
  w.U32(p.dwReserved2);
  w.F64(p.dDuration);
  w.I32(p.nBitrate);
  w.I32(Effective(p.nVideoCount, p.pVideoStreams));
  w.I32(Effective(p.nAudioCount, p.pAudioStreams));
  w.Pointer();
  w.Pointer();
  w.U32(p.dwAudioID);
  w.I32(Effective(p.nSubPicCount, p.pSubPicStreams));
  w.Pointer();
  w.I32(Effective(p.nChapterCount, p.pChapters));
  w.Pointer();
  for (int i = 0; i < Effective(p.nVideoCount, p.pVideoStreams); ++i) WriteStream(w, p.pVideoStreams[i]);
  for (int i = 0; i < Effective(p.nAudioCount, p.pAudioStreams); ++i) WriteStream(w, p.pAudioStreams[i]);
  for (int i = 0; i < Effective(p.nSubPicCount, p.pSubPicStreams); ++i) {
    const SubPicStreamInfo& s = p.pSubPicStreams[i];
    w.I32(s.nType);
    w.U32(s.dwStreamID);
    w.U32(s.dwFourCC);
    w.Bytes(s.byData, sizeof(s.byData));
  }
  for (int i = 0; i < Effective(p.nChapterCount, p.pChapters); ++i)
    w.Bytes(p.pChapters[i].byData, sizeof(p.pChapters[i].byData));
}

// A stored count that the remaining bytes can hold, else -1.
int64_t Bounded(int32_t count, size_t recordBytes, size_t remaining) {
  if (count < 0 || uint64_t(count) * recordBytes > remaining) return -1;
  return count;
}

bool ReadProgram(ByteReader& r, MEDIA_FILE_INFO* info) {
  if (!r.Has(kProgramInfoBytes)) return false;
  const uint32_t number = r.U32LE();
  const uint32_t id = r.U32LE();
  ProgramInfo* p = AVInfoAddProgram(info, number, id);
  if (!p) return false;
  p->dwProgramNumber = number;
  p->dwProgramID = id;
  p->dwReserved1 = r.U32LE();
  p->dwReserved2 = r.U32LE();
  p->dDuration = F64(r);
  p->nBitrate = I32(r);
  const int32_t videoCount = I32(r);
  const int32_t audioCount = I32(r);
  r.Skip(8);  // stream array pointers
  p->dwAudioID = r.U32LE();
  const int32_t subPicCount = I32(r);
  r.Skip(4);
  const int32_t chapterCount = I32(r);
  r.Skip(4);

  // Every count must fit in what is left, all of them together.
  const int64_t v = Bounded(videoCount, kStreamInfoBytes, r.Remaining());
  const int64_t a = Bounded(audioCount, kStreamInfoBytes, r.Remaining());
  const int64_t s = Bounded(subPicCount, kSubPicInfoBytes, r.Remaining());
  const int64_t c = Bounded(chapterCount, kChapterBytes, r.Remaining());
  if (v < 0 || a < 0 || s < 0 || c < 0) return false;
  const uint64_t need = uint64_t(v + a) * kStreamInfoBytes + uint64_t(s) * kSubPicInfoBytes +
                        uint64_t(c) * kChapterBytes;
  if (need > r.Remaining()) return false;

  for (int64_t i = 0; i < v + a; ++i) {
    const AV_STREAM_TYPE type = i < v ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
    StreamInfo* stream = AVInfoAddStream(p, type, 0, 0);
    if (!stream) return false;
    ReadStream(r, *stream);
  }
  for (int64_t i = 0; i < s; ++i) {
    SubPicStreamInfo* sub = AVInfoAddSubPicStream(p, 0, 0, 0);
    if (!sub) return false;
    sub->nType = I32(r);
    sub->dwStreamID = r.U32LE();
    sub->dwFourCC = r.U32LE();
    r.Read(sub->byData, sizeof(sub->byData));
  }
  if (c > 0) {
    AVInfoInitChapters(p, int(c));
    if (!p->pChapters || p->nChapterCount != c) return false;
    for (int64_t i = 0; i < c; ++i) r.Read(p->pChapters[i].byData, kChapterBytes);
  }
  return !r.Overrun();
}

}  // namespace

void WriteMediaInfo(std::vector<uint8_t>& out, const MEDIA_FILE_INFO* info) {
  if (!info) return;
  Writer w(out);
  const int32_t programs = Effective(info->nProgramCount, info->pPrograms);
  w.U32(info->dwFourCC);
  w.Text(info->szFormatName, Count(info->szFormatName));
  w.Text(info->szFormatDesc, Count(info->szFormatDesc));
  w.U32(info->dwLibFourCC);
  w.I32(info->nBitrate);
  w.F64(info->dDuration);
  w.I32(programs);
  w.Pointer();
  w.Pointer();
  for (int i = 0; i < programs; ++i) WriteProgram(w, info->pPrograms[i]);
}

std::vector<uint8_t> BuildCacheFile(const MEDIA_FILE_INFO* info) {
  std::vector<uint8_t> file;
  Writer w(file);
  w.U32(kCacheVersion);
  w.U32(1);
  w.U32(info ? info->dwLibFourCC : 0);
  w.U32(0);
  const size_t start = file.size();
  WriteMediaInfo(file, info);
  const uint32_t length = uint32_t(file.size() - start);
  for (int i = 0; i < 4; ++i) file[start - 4 + size_t(i)] = uint8_t(length >> (8 * i));
  return file;
}

MEDIA_FILE_INFO* ReadMediaInfo(ByteReader r) {
  if (!r.Has(kMediaInfoBytes)) return nullptr;
  InfoPtr info(AVInfoCreate());
  if (!info) return nullptr;
  info->dwFourCC = r.U32LE();
  Text(r, info->szFormatName, Count(info->szFormatName));
  Text(r, info->szFormatDesc, Count(info->szFormatDesc));
  info->dwLibFourCC = r.U32LE();
  info->nBitrate = I32(r);
  info->dDuration = F64(r);
  const int64_t programs = Bounded(I32(r), kProgramInfoBytes, r.Remaining());
  r.Skip(8);  // program array and release pointers
  info->pfnRelease = nullptr;
  if (programs < 0) return nullptr;
  for (int64_t i = 0; i < programs; ++i)
    if (!ReadProgram(r, info.get())) return nullptr;
  if (r.Overrun() || r.Remaining() != 0) return nullptr;
  return info.release();
}

MEDIA_FILE_INFO* ParseCacheFile(const uint8_t* data, size_t size, uint32_t libFourCC) {
  ByteReader r(data, size);
  if (r.U32LE() != kCacheVersion || r.Overrun()) return nullptr;
  uint32_t entries = r.U32LE();
  if (r.Overrun()) entries = 1;
  // Each entry takes at least its 8-byte head and an 800-byte record.
  for (uint32_t e = 0; e < entries && r.Has(8); ++e) {
    const uint32_t fourcc = r.U32LE();
    const uint32_t length = r.U32LE();
    if (length < kMediaInfoBytes || !r.Has(length)) return nullptr;
    ByteReader payload = r.Sub(length);
    if (libFourCC != 0 && fourcc != libFourCC) continue;
    return ReadMediaInfo(payload);
  }
  return nullptr;
}
