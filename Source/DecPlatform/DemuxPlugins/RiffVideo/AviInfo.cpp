/*
 * Parses the header structure of an AVI file through a ReaderView, keeping a running byte position
 * in m_pos that every read and seek updates. Open checks the RIFF "AVI " / LIST hdrl / avih
 * opening. ReadStreamInfo then walks each strl list into the VID_INFO and AUD_INFO records of
 * m_pAviInfo, and ReadIndexInfo finds the movi list and hands off to the index builders. Positions
 * of chunks needed later go into m_offsets so later steps can seek back to them. m_flags records
 * finished steps so they are not repeated until a new stream selection clears them. The queries
 * answer for the selected video and audio stream and return 0, -1 or null until the step they need
 * has succeeded.
 */
#include "AviInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ByteReader.h"
#include "LogClient.h"

namespace {

// Each id is compared with the first four header bytes read as a little-endian word, so the
// characters are in file order.
constexpr uint32_t kRIFF = FourCC("RIFF");
constexpr uint32_t kLIST = FourCC("LIST");
constexpr uint32_t kJUNK = FourCC("JUNK");
constexpr uint32_t kIndx = FourCC("indx");
constexpr uint32_t kMovi = FourCC("movi");
constexpr uint32_t kSend = FourCC("send");
constexpr uint32_t kAvih = FourCC("avih");
constexpr uint32_t kStrf = FourCC("strf");
constexpr uint32_t kStrh = FourCC("strh");

// Only these counts are accepted as stored; any other is later replaced by 24.
bool ValidBitCount(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Hostile rates and counts must not reach the statistics as infinities.
float Ratio(double num, double den) {
  // A zero denominator yields 0 rather than dividing; NaN or infinite quotients also become 0.
  const double r = den != 0 ? num / den : 0;
  return std::isfinite(r) ? float(r) : 0.0f;
}

// Handler, frame count and rate of a video stream header.
VID_INFO VideoRecord(int stream, const uint8_t* strh) {
  // The header is read at fixed offsets: handler at 4, scale at 20, rate at 24, length at 32; the
  // buffer must hold 56 bytes.
  ByteReader h(strh, 56);
  VID_INFO v;
  v.dwStream = uint32_t(stream);
  h.Skip(4);
  v.dwHandler = h.U32LE();
  h.Skip(12);
  const uint32_t scale = h.U32LE();
  const uint32_t rate = h.U32LE();
  h.Skip(4);
  v.dwLength = h.U32LE();
  // The frame rate is rate over scale, e.g. 30000 / 1001 gives about 29.97; a zero scale gives 0.
  v.fFrameRate = Ratio(float(rate), float(scale));
  return v;
}

// Any character that is not 0-9 or A-F counts as 0, so lower-case hex letters also read as 0.
int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

CAVInfo::CAVInfo(unsigned keepIndex) {
  // Any nonzero value selects reader mode, which keeps the reader open after Open.
  if (keepIndex) m_flags = kReaderMode;
}

CAVInfo::~CAVInfo() { Clear(); }

CAVInfo& CAVInfo::operator=(const CAVInfo& other) {
  if (this == &other) return *this;
  // Clear runs only when this object was opened. The reader view, extra-data list, walk position,
  // held header and counts are not assigned, so they keep what this object (or Clear) left.
  if (m_flags & kOpened) Clear();
  m_flags = other.m_flags;
  // The info record and both index lists are deep-copied, so the two objects never share them.
  m_pAviInfo = other.m_pAviInfo ? std::make_unique<AVI_INFO>(*other.m_pAviInfo) : nullptr;
  m_offsets = other.m_offsets;
  m_infoText = other.m_infoText;
  m_hasInfoText = other.m_hasInfoText;
  m_vidDecoder = other.m_vidDecoder;
  m_audDecoder = other.m_audDecoder;
  m_pIdxListVid = other.m_pIdxListVid ? std::make_unique<CIndexList>(*other.m_pIdxListVid) : nullptr;
  m_pIdxListAud = other.m_pIdxListAud ? std::make_unique<CIndexList>(*other.m_pIdxListAud) : nullptr;
  return *this;
}

void CAVInfo::Clear() {
  m_pIdxListVid.reset();
  m_pIdxListAud.reset();
  m_pAviInfo.reset();
  m_reader = ReaderView();
  // This also drops kReaderMode, which is why Open saves that bit before calling Clear.
  m_flags = 0;
  m_offsets.clear();
  m_infoText.clear();
  m_hasInfoText = false;
  m_vidDecoder.clear();
  m_audDecoder.clear();
  m_extra.clear();
  m_pos = 0;
  m_initFrames = 0;
  m_streamCount = 0;
  m_last = AVICHUNK{};
}

uint32_t CAVInfo::CaseFcc(uint32_t fcc, bool upper) {
  uint32_t out = 0;
  // Works byte by byte on ASCII letters only; other bytes pass through unchanged.
  for (int i = 0; i < 4; ++i) {
    uint8_t c = uint8_t(fcc >> (8 * i));
    if (upper && c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    out |= uint32_t(c) << (8 * i);
  }
  return out;
}

int CAVInfo::StreamNumber(uint32_t fcc) {
  // The first two bytes are the stream digits, e.g. "01wb" gives 10 * 0 + 1 = 1.
  return 10 * DigitValue(uint8_t(fcc)) + DigitValue(uint8_t(fcc >> 8));
}

bool CAVInfo::ReadBytes(void* out, uint32_t count) {
  // Counts that cannot be passed to Read as an int are refused before any read.
  if (count > uint32_t(INT32_MAX)) return false;
  const int got = m_reader.Read(out, int(count));
  // The position advances by what was actually read, so it stays in step with the reader even
  // after a short read.
  m_pos += uint64_t(got);
  return uint32_t(got) == count;
}

void CAVInfo::SEEK_FILE(int64_t offset, unsigned long origin) {
  // Offsets of zero or less do nothing, so a zero-sized chunk or a negative remainder leaves the
  // position as it is. Origin 1 is relative to m_pos; any other origin is absolute.
  if (offset <= 0) return;
  const uint64_t target = origin == 1 ? m_pos + uint64_t(offset) : uint64_t(offset);
  m_pos = target;
  m_reader.Seek(int64_t(target));
}

void CAVInfo::SEEK_BACK(int n) {
  // Refuses to step back past the start of the file.
  if (n <= 0 || uint64_t(n) > m_pos) return;
  m_pos -= uint64_t(n);
  m_reader.Seek(int64_t(m_pos));
}

uint32_t CAVInfo::ReadAviChunk(AVICHUNK* chunk, unsigned skip, unsigned inMovi) {
  const uint32_t id = ReadChunkHeader(chunk, skip, inMovi);
  if (!id) *chunk = AVICHUNK{};  // never hand out a stale header
  return id;
}

uint32_t CAVInfo::ReadChunkHeader(AVICHUNK* chunk, unsigned skip, unsigned inMovi) {
  // Each pass reads one 8-byte header. A chunk that is skipped has its data seeked over, and the
  // loop reads the next header.
  for (;;) {
    uint8_t h[8];
    if (!ReadBytes(h, 8)) return 0;  // a short header is no chunk
    bool shifted = false;
    // With skip set, a first byte outside printable ASCII is taken for a pad byte. Up to two bytes
    // are shifted out, and the header is rejected unless its four id bytes end up above 0x1F.
    if (skip && (h[0] < 0x20 || h[0] > 0x7E)) {
      // The pad byte after an odd-sized chunk: shift it out.
      for (int shift = 0; shift < 2; ++shift) {
        memmove(h, h + 1, 7);
        if (!ReadBytes(h + 7, 1)) return 0;
        if (h[0] > 0x1F) break;
      }
      if (h[0] <= 0x1F || h[1] <= 0x1F || h[2] <= 0x1F || h[3] <= 0x1F) return 0;
      shifted = true;
    }
    if (!shifted) {
      // An "indx" id found one to four bytes into the header realigns the header on it and reads
      // the missing bytes.
      for (int k = 1; k <= 4; ++k) {
        if (memcmp(h + k, "indx", 4) == 0) {
          memmove(h, h + k, size_t(8 - k));
          if (!ReadBytes(h + 8 - k, uint32_t(k))) return 0;
          break;
        }
      }
    }
    ByteReader br(h, 8);
    chunk->id = br.U32LE();
    chunk->size = br.U32LE();
    chunk->form = 0;
    const uint32_t id = chunk->id;
    // A list's size counts its 4-byte form, so a size below 4 is rejected after the form has been
    // read.
    if (id == kLIST || id == kRIFF) {
      uint8_t f[4];
      if (!ReadBytes(f, 4)) return 0;
      chunk->form = ByteReader(f, 4).U32LE();
      if (chunk->size < 4) return 0;  // cannot even hold its form
      return id;
    }
    // Header chunks are returned whatever their size or skip mode, so the caller decides what to
    // do with them.
    if (id == FourCC("ISFT") || id == kAvih || id == kStrh || id == kStrf || id == kIndx ||
        id == FourCC("idx1"))
      return id;
    // A chunk is unusable when it is empty outside movi, or when it would run past the file length
    // once that is known. A JUNK chunk of that kind is passed over only in skip mode.
    const bool unusable = (!inMovi && chunk->size == 0) ||
                          (m_pAviInfo && m_pos + chunk->size > m_pAviInfo->llFileLength);
    if (unusable) {
      if (id == kJUNK && skip) continue;
      return 0;
    }
    // Without skip, only the ids accepted above are returned; anything else ends the walk with 0.
    if (!skip) return 0;
    if (inMovi) {
      // The upper half of the id holds the third and fourth characters, e.g. "01wb" leaves 'w' |
      // 'b' << 8; sample chunks of these kinds are returned inside movi.
      const uint32_t tail = id >> 16;
      if (tail == ('w' | ('b' << 8)) || tail == ('d' | ('b' << 8)) ||
          tail == ('d' | ('c' << 8)) || tail == ('p' | ('c' << 8)))
        return id;
    }
    SEEK_FILE(chunk->size, 1);
  }
}

void CAVInfo::AddOffset(int stream, uint32_t fcc, uint32_t size, uint64_t pos) {
  // Entries are appended, and GetChunkOffset returns the first match, so a repeated id and stream
  // keeps its earliest position.
  m_offsets.push_back({stream, fcc, size, pos});
}

const ChunkOffset* CAVInfo::GetChunkOffset(uint32_t fcc, int stream) const {
  for (const ChunkOffset& o : m_offsets)
    if (o.dwFcc == fcc && o.nStream == stream) return &o;
  return nullptr;
}

bool CAVInfo::Open(const STREAM_READER& reader, unsigned readIndex) {
  // The reader-mode bit is kept across the Clear of an earlier open.
  const uint32_t keep = m_flags & kReaderMode;
  if (m_flags & kOpened) Clear();
  m_flags = keep;
  m_reader = ReaderView(reader);
  if (!m_reader.Usable()) return false;
  bool ok = m_reader.Seek(0);
  m_pos = 0;
  AVICHUNK c{};
  // The opening must be, in this order: RIFF "AVI ", then LIST "hdrl", then avih. Only the avih
  // read may skip junk or padding.
  ok = ok && ReadAviChunk(&c, 0, 0) == kRIFF && c.form == FourCC("AVI ");
  ok = ok && ReadAviChunk(&c, 0, 0) == kLIST && c.form == FourCC("hdrl");
  ok = ok && ReadAviChunk(&c, 1, 0) == kAvih;
  if (ok) {
    // m_pos is now the start of the avih data, which ReadStreamInfo seeks back to.
    AddOffset(-1, kAvih, c.size, m_pos);
    m_flags |= kOpened;
    // kOpened must be set before ReadStreamInfo, which refuses to run without it. The index is
    // read only when asked.
    ok = ReadStreamInfo() && (!readIndex || ReadIndexInfo());
  }
  if (!ok) {
    Clear();
    return false;
  }
  // In information mode the reader is released once everything asked for has been read.
  if (!(m_flags & kReaderMode)) m_reader = ReaderView();
  return true;
}

bool CAVInfo::ReadStreamInfo() {
  // Once done, this only reports whether the info record survived.
  if (m_flags & kStreamInfo) return bool(m_pAviInfo);
  const ChunkOffset* avih = GetChunkOffset(kAvih, -1);
  if (!(m_flags & kOpened) || !avih) return false;
  SEEK_FILE(int64_t(avih->llPos), 0);
  m_pAviInfo = std::make_unique<AVI_INFO>();
  m_pAviInfo->llFileLength = uint64_t(std::max<int64_t>(0, m_reader.Length()));

  uint8_t mainHeader[56];
  // The main header must hold at least 56 bytes; the streams count is at offset 24 and the initial
  // frames at offset 20.
  if (avih->dwSize < 56 || !ReadBytes(mainHeader, 56)) {
    m_pAviInfo.reset();
    return false;
  }
  {
    ByteReader br(mainHeader, sizeof mainHeader);
    br.Skip(20);
    m_initFrames = br.U32LE();
    m_streamCount = br.U32LE();
  }
  // Any bytes of avih beyond 56 are skipped so the walk resumes at the next chunk.
  SEEK_FILE(int64_t(avih->dwSize) - 56, 1);

  m_last = AVICHUNK{};
  bool failed = false;
  // m_last is the header the walk holds. A non-list header is skipped and replaced, and a non-strl
  // list is entered. An strl list is parsed as one stream, so s counts only the strl lists parsed.
  for (uint32_t s = 0; s < m_streamCount;) {
    // Reaching the movi list ends the headers even when fewer streams than declared were found.
    if (m_last.id == kLIST && m_last.form == kMovi) break;
    if (m_last.id != kLIST) {
      if (m_last.id) SEEK_FILE(m_last.size, 1);  // a held chunk's data is not a header
      if (!ReadAviChunk(&m_last, 1, 0)) {
        m_last = AVICHUNK{};
        break;  // end of the headers
      }
      continue;
    }
    if (m_last.form != FourCC("strl")) {
      m_last = AVICHUNK{};  // enter the list: its chunks come next
      continue;
    }
    AVICHUNK c{};
    // Without a leading strh, whatever was read is held and examined on the next pass.
    if (ReadAviChunk(&c, 1, 0) != kStrh) {
      m_last = c;
      if (!c.id) break;
      continue;
    }
    // An empty stream header fails the whole parse and discards the info record.
    if (c.size == 0) {
      failed = true;
      break;
    }
    uint8_t strh[56] = {};
    // Up to 56 bytes are kept; a shorter header leaves the rest zero, and a longer one is skipped.
    const uint32_t take = std::min<uint32_t>(c.size, 56);
    if (!ReadBytes(strh, take)) {
      failed = true;
      break;
    }
    SEEK_FILE(int64_t(c.size) - take, 1);
    const uint32_t type = ByteReader(strh, 4).U32LE();
    m_last = AVICHUNK{};
    if (type == FourCC("vids"))
      ReadVidFormat(int(s), strh);
    else if (type == FourCC("auds"))
      ReadAudFormat(int(s), strh);
    else if (type == FourCC("iavs"))
      ReadDV1Format(int(s), strh);
    // The formats leave the header after strf in m_last, or nothing.
    if (!m_last.id && !ReadAviChunk(&m_last, 1, 0)) m_last = AVICHUNK{};
    // An OpenDML super index is only located here; kHasIndx later makes ReadIndexInfo use it
    // instead of idx1.
    if (m_last.id == kIndx) {
      m_flags |= kHasIndx;
      AddOffset(int(s), kIndx, m_last.size, m_pos);
      SEEK_FILE(m_last.size, 1);
      m_last = AVICHUNK{};
    }
    ++s;
    // Stops at the end of the file when nothing is held, whatever the declared stream count.
    if (!m_last.id && m_pos >= m_pAviInfo->llFileLength) break;
  }
  if (failed) {
    m_pAviInfo.reset();
    return false;
  }
  m_flags |= kStreamInfo;
  // A held header is given back: 12 bytes for a list (id, size, form), 8 otherwise, so the next
  // walk reads it again.
  if (m_last.id) SEEK_BACK(m_last.form ? 12 : 8);
  // The kSend entry marks where the header walk stopped; ReadIndexInfo searches for movi from
  // there.
  AddOffset(-1, kSend, 0, m_pos);
  return true;
}

void CAVInfo::ReadVidFormat(int stream, const uint8_t* strh) {
  VID_INFO v = VideoRecord(stream, strh);
  AVICHUNK c{};
  // Without strf the record keeps only the stream header values, and the header read is held for
  // the caller.
  if (ReadAviChunk(&c, 1, 0) != kStrf) {
    m_last = c;
    m_pAviInfo->vids.push_back(v);
    return;
  }
  const uint64_t dataPos = m_pos;
  const uint64_t inFile =
      m_pAviInfo->llFileLength > dataPos ? m_pAviInfo->llFileLength - dataPos : 0;
  uint32_t extra = 0;
  // Extra data is the format beyond 40 bytes, limited by kMaxExtraData and by what the file holds.
  // For example, a 50-byte format gives 10 bytes at the data position plus 40.
  if (c.size >= 41 && c.size <= 0x3FFFFFFF)
    extra = uint32_t(std::min<uint64_t>({uint64_t(c.size - 40), kMaxExtraData,
                                         inFile > 40 ? inFile - 40 : 0}));
  m_extra.push_back({uint32_t(dataPos) + 40, extra, uint32_t(stream)});
  uint8_t raw[40] = {};
  const uint32_t take = std::min<uint32_t>(c.size, 40);  // a short format stays zero-filled
  ReadBytes(raw, take);
  ByteReader b(raw, 40);
  v.bih.biSize = b.U32LE();
  v.bih.biWidth = int32_t(b.U32LE());
  v.bih.biHeight = int32_t(b.U32LE());
  v.bih.biPlanes = b.U16LE();
  v.bih.biBitCount = b.U16LE();
  v.bih.biCompression = b.U32LE();
  v.bih.biSizeImage = b.U32LE();
  v.bih.biXPelsPerMeter = int32_t(b.U32LE());
  v.bih.biYPelsPerMeter = int32_t(b.U32LE());
  v.bih.biClrUsed = b.U32LE();
  v.bih.biClrImportant = b.U32LE();
  if (!v.dwHandler) v.dwHandler = v.bih.biCompression;
  const bool valid = ValidBitCount(v.bih.biBitCount);
  // A palette format (8 bits or fewer), or a format longer than 40 bytes, is recorded with its
  // position so the reader can read it again in full.
  if ((valid && v.bih.biBitCount <= 8) || c.size > 40 || v.bih.biSize > 40) {
    AddOffset(stream, kStrf, c.size, dataPos);
    v.dwReread = 1;
  }
  // The header handed out always claims 40 bytes and a valid bit count, whatever the file stored.
  if (!valid) v.bih.biBitCount = 24;
  v.bih.biSize = 40;
  SEEK_FILE(int64_t(c.size) - take, 1);
  m_pAviInfo->vids.push_back(v);
}

void CAVInfo::ReadAudFormat(int stream, const uint8_t*) {
  AUD_INFO a;
  a.dwStream = uint32_t(stream);
  AVICHUNK c{};
  if (ReadAviChunk(&c, 1, 0) == kStrf) {
    uint8_t raw[30] = {};
    // At most 30 bytes are read; a shorter format leaves the remaining fields zero.
    const uint32_t take = std::min<uint32_t>(c.size, 30);
    ReadBytes(raw, take);
    ByteReader b(raw, 30);
    a.wFormatTag = b.U16LE();
    a.nChannels = b.U16LE();
    a.nSamplesPerSec = b.U32LE();
    a.nAvgBytesPerSec = b.U32LE();
    a.nBlockAlign = b.U16LE();
    a.wBitsPerSample = b.U16LE();
    a.cbSize = b.U16LE();
    a.wExtra = b.U16LE();
    // A stored channel count of 5 is reported as 6.
    if (a.nChannels == 5) a.nChannels = 6;
    // Bytes per second to kilobits, e.g. 16000 bytes/s gives 128.
    a.fKbps = float(double(a.nAvgBytesPerSec) * 8 / 1000);
    SEEK_FILE(int64_t(c.size) - take, 1);
  } else {
    m_last = c;
  }
  m_pAviInfo->auds.push_back(a);
}

void CAVInfo::ReadDV1Format(int stream, const uint8_t* strh) {
  VID_INFO v = VideoRecord(stream, strh);
  ByteReader h(strh, 56);
  // The frame rectangle's right and bottom are the last two 16-bit words of the stream header.
  h.Seek(52);
  const int16_t right = int16_t(h.U16LE());
  const int16_t bottom = int16_t(h.U16LE());
  v.bih.biSize = 40;
  v.bih.biWidth = right;
  v.bih.biHeight = bottom;
  // Without a size, the width is 720 and the height is 480 when the rate is within 0.02 of 29.97,
  // else 576.
  if (!right || !bottom) {
    v.bih.biWidth = 720;
    v.bih.biHeight = std::fabs(v.fFrameRate - 29.97) > 0.02 ? 576 : 480;
  }
  v.bih.biCompression = FourCC("dvsd");
  v.bih.biBitCount = 24;
  v.bih.biPlanes = 1;
  v.dwReread = 1;
  AVICHUNK c{};
  if (ReadAviChunk(&c, 1, 0) == kStrf) {
    // The strf data position is recorded but its bytes are skipped unread; dwReread tells the
    // reader to fetch them.
    AddOffset(stream, kStrf, c.size, m_pos);
    SEEK_FILE(c.size, 1);
  } else {
    m_last = c;
  }
  m_pAviInfo->vids.push_back(v);
  m_flags |= kDV1;
}

bool CAVInfo::ReadIndexInfo() {
  if (m_flags & kIndexRead) return true;
  if (!ReadStreamInfo()) return false;
  // The movi list is searched only once; later calls find its entry in m_offsets.
  if (!GetChunkOffset(kMovi, -1)) {
    const ChunkOffset* send = GetChunkOffset(kSend, -1);
    if (!send) return false;
    SEEK_FILE(int64_t(send->llPos), 0);
    for (;;) {
      AVICHUNK c{};
      if (!ReadAviChunk(&c, 1, 0)) {
        LogEx(L"[dmpRiffVideo] no movi list in %ls", m_reader.FileName() ? m_reader.FileName() : L"");
        return false;
      }
      if (c.id != kLIST) {
        SEEK_FILE(c.size, 1);
      } else if (c.form == kMovi) {
        // The stored size leaves out the 4-byte form already read.
        AddOffset(-1, kMovi, c.size - 4, m_pos);
        break;
      } else if (c.form == FourCC("INFO")) {
        // An INFO list too small to hold a subchunk header is skipped whole.
        if (c.size < 12) {
          SEEK_FILE(int64_t(c.size) - 4, 1);
          continue;
        }
        AVICHUNK sub{};
        uint32_t got = 0;
        // Only the first INFO subchunk of the first INFO list is kept, and only when it is at most
        // 255 bytes. The zeroed buffer stops strnlen at any stored terminator.
        if (ReadAviChunk(&sub, 0, 0) && sub.size <= 255 && !m_hasInfoText) {
          char text[256] = {};
          got = sub.size;
          ReadBytes(text, got);
          m_infoText.assign(text, strnlen(text, got));
          m_hasInfoText = true;
        }
        // 12 bytes of the list are already consumed (the form plus the subchunk header), along
        // with any text read.
        SEEK_FILE(int64_t(c.size) - 12 - got, 1);
      }
      // Other lists (odml): their chunks come next.
    }
  }
  // An index that cannot be built from the file's own tables is rebuilt by scanning.
  bool ok = (m_flags & kHasIndx) ? ReadSuperIndex() : ReadAviIdx1();
  if (!ok) ok = ReBuildAviIndex();
  if (!ok) {
    LogEx(L"[dmpRiffVideo] no sample of the selected streams in %ls",
          m_reader.FileName() ? m_reader.FileName() : L"");
    return false;
  }
  m_flags |= kIndexRead;
  return true;
}

uint32_t CAVInfo::StreamIDtoPos(uint32_t id) const {
  if (!m_pAviInfo) return 0;
  for (size_t i = 0; i < m_pAviInfo->vids.size(); ++i)
    if (m_pAviInfo->vids[i].dwStream == id) return 0x760000 + uint32_t(i);
  for (size_t i = 0; i < m_pAviInfo->auds.size(); ++i)
    if (m_pAviInfo->auds[i].dwStream == id) return 0x610000 + uint32_t(i);
  return 0;
}

const VID_INFO* CAVInfo::SelVid() const {
  // A selection index out of range gives null, so every query below falls back to its zero value.
  if (!Ready() || m_pAviInfo->nVid >= m_pAviInfo->vids.size()) return nullptr;
  return &m_pAviInfo->vids[m_pAviInfo->nVid];
}
const AUD_INFO* CAVInfo::SelAud() const {
  if (!Ready() || m_pAviInfo->nAud >= m_pAviInfo->auds.size()) return nullptr;
  return &m_pAviInfo->auds[m_pAviInfo->nAud];
}
// The const lookup is shared; the cast is sound because this object is not const here.
VID_INFO* CAVInfo::SelVid() { return const_cast<VID_INFO*>(static_cast<const CAVInfo*>(this)->SelVid()); }
AUD_INFO* CAVInfo::SelAud() { return const_cast<AUD_INFO*>(static_cast<const CAVInfo*>(this)->SelAud()); }

uint32_t CAVInfo::vid_GetCount() const { return Ready() ? uint32_t(m_pAviInfo->vids.size()) : 0; }
int CAVInfo::vid_GetID() const { return SelVid() ? int(SelVid()->dwStream) : -1; }
float CAVInfo::vid_GetFrameRate() const { return SelVid() ? SelVid()->fFrameRate : 0.0f; }
uint32_t CAVInfo::vid_GetLength() const { return SelVid() ? SelVid()->dwLength : 0; }
const BITMAPINFOHEADER* CAVInfo::vid_GetBitmapInfo() const { return SelVid() ? &SelVid()->bih : nullptr; }
uint32_t CAVInfo::vid_GetFccHandle() const { return SelVid() ? SelVid()->dwHandler : 0; }
uint32_t CAVInfo::vid_GetMaxSampleSize() const { return SelVid() ? SelVid()->dwMaxSample : 0; }
uint32_t CAVInfo::vid_GetMaxKeyDistance() const { return SelVid() ? SelVid()->dwMaxKeyDistance : 0; }
uint32_t CAVInfo::vid_GetRereadFormatFlag() const { return SelVid() ? SelVid()->dwReread : 0; }
// Bit rates and VBR flags need the index statistics, so they read as 0 until the index has been
// read.
float CAVInfo::vid_GetBitRate() const { return Indexed() && SelVid() ? SelVid()->fKbps : 0.0f; }
uint32_t CAVInfo::vid_GetVBRFlag() const {
  // A stream whose largest key-frame distance is not 1 reports as VBR.
  return Indexed() && SelVid() ? uint32_t(SelVid()->dwMaxKeyDistance != 1) : 0;
}
int CAVInfo::vid_get_id_list(int* ids, int max) const {
  if (!ids || !Ready()) return 0;
  int n = 0;
  for (const VID_INFO& v : m_pAviInfo->vids)
    if (n < max) ids[n++] = int(v.dwStream);
  return n;
}

uint32_t CAVInfo::aud_GetCount() const { return Ready() ? uint32_t(m_pAviInfo->auds.size()) : 0; }
int CAVInfo::aud_GetID() const { return SelAud() ? int(SelAud()->dwStream) : -1; }
const AviWaveFormat* CAVInfo::aud_GetWaveFormat() {
  const AUD_INFO* a = SelAud();
  if (!a) return nullptr;
  // The copy lives in the object, so the pointer stays valid until the next call or destruction.
  m_wave = {a->wFormatTag,      a->nChannels,      a->nSamplesPerSec, a->nAvgBytesPerSec,
            a->nBlockAlign,     a->wBitsPerSample, a->cbSize};
  return &m_wave;
}
uint32_t CAVInfo::aud_GetBytePerSecond() const { return SelAud() ? SelAud()->nAvgBytesPerSec : 0; }
uint32_t CAVInfo::aud_GetMaxBlockSize() const {
  // Depends only on the audio index list existing, not on kIndexRead.
  return m_pIdxListAud && SelAud() ? m_pIdxListAud->Largest() : 0;
}
double CAVInfo::aud_GetLength() const { return Indexed() && SelAud() ? SelAud()->dDuration : 0.0; }
uint32_t CAVInfo::aud_GetVBRFlag() const { return Indexed() && SelAud() ? SelAud()->dwVBR : 0; }
float CAVInfo::aud_GetBitRate() const {
  const AUD_INFO* a = Indexed() ? SelAud() : nullptr;
  if (!a) return 0.0f;
  // For tag 1 the rate is computed from the format, e.g. 2 * 16 * 44100 / 1000 = 1411.2.
  if (a->wFormatTag == 1)
    return float(double(a->nChannels) * a->wBitsPerSample * a->nSamplesPerSec / 1000);
  return a->fKbps;
}
bool CAVInfo::aud_bMP3VBR() const {
  return Indexed() && SelAud() && SelAud()->dwVBR && SelAud()->wFormatTag == 0x55;
}
double CAVInfo::aud_GetMP3VBRBlockDuration() const {
  if (!aud_bMP3VBR() || !SelAud()->nSamplesPerSec) return -1.0;
  // One 1152-sample frame in seconds, halved at 31999 Hz and below. For example, 44100 Hz gives
  // about 0.0261 s, and so does 22050 Hz.
  const double d = 1152.0 / SelAud()->nSamplesPerSec;
  return SelAud()->nSamplesPerSec <= 31999 ? d / 2 : d;
}
int CAVInfo::aud_GetMP3Version() {
  const AUD_INFO* a = Indexed() ? SelAud() : nullptr;
  if (!a || a->wFormatTag != 0x55 || !m_pIdxListAud || !m_reader.Usable()) return -1;
  // Each chunk is read into a buffer no larger than the largest audio chunk or kMaxMp3Probe,
  // whichever is smaller, so longer chunks are searched only in their first part.
  std::vector<uint8_t> chunk(std::min<uint32_t>(m_pIdxListAud->Largest(), kMaxMp3Probe));
  const size_t n = std::min<size_t>(10, m_pIdxListAud->Count());
  for (size_t i = 0; i < n; ++i) {
    const SingleIndex& e = (*m_pIdxListAud)[i];
    // Reads at the indexed position without moving m_pos.
    const int got = m_reader.ReadUpToAt(e.llPos, chunk.data(), int(std::min<size_t>(e.dwSize, chunk.size())));
    for (int k = 0; k + 1 < got; ++k) {
      // the sync byte, then all of the high nibble set and layer bits 01
      if (chunk[size_t(k)] == 0xFF && (chunk[size_t(k) + 1] & 0xF0) == 0xF0 &&
          ((chunk[size_t(k) + 1] >> 1) & 3) == 1)
        return (chunk[size_t(k) + 1] >> 3) & 1;
    }
  }
  return -1;
}

namespace {

// Formats whose first extra word is the samples of one block.
bool HasSamplesPerBlock(const AUD_INFO& a) {
  // Needs a positive block size, rate and samples-per-block, so the divisions below cannot be by
  // zero.
  return (a.wFormatTag == 0x0002 || a.wFormatTag == 0x0011 || a.wFormatTag == 0x0031) && a.cbSize >= 2 &&
         a.wExtra > 0 && a.nBlockAlign > 0 && a.nSamplesPerSec > 0;
}

double CodedByteRate(const AUD_INFO& a) {
  // For example, 1024-byte blocks of 2041 samples at 44100 Hz give 1024 * 44100 / 2041, about
  // 22125.6 bytes per second.
  if (HasSamplesPerBlock(a)) return double(a.nBlockAlign) * a.nSamplesPerSec / a.wExtra;
  return double(a.nAvgBytesPerSec);
}

}  // namespace

double CAVInfo::aud_GetCodedByteRate() const {
  const AUD_INFO* a = Ready() ? SelAud() : nullptr;
  return a ? CodedByteRate(*a) : 0.0;
}

double AviAudioSeconds(const AUD_INFO& a, uint64_t bytes) {
  // a writer may leave the byte rate of block formats at a nominal figure:
  // the blocks and their samples give the length
  if (HasSamplesPerBlock(a)) {
    // A partial final block counts as whole. For example, 3000 bytes in 1024-byte blocks are 3
    // blocks, and 3 * 2041 / 44100 is about 0.139 s.
    const uint64_t blocks = (bytes + a.nBlockAlign - 1) / a.nBlockAlign;
    return double(blocks) * a.wExtra / a.nSamplesPerSec;
  }
  // A zero byte rate gives 0 seconds.
  return a.nAvgBytesPerSec ? double(bytes) / a.nAvgBytesPerSec : 0.0;
}

int CAVInfo::aud_get_id_list(int* ids, int max) const {
  // Returns no audio ids when the file has no video stream.
  if (!ids || !Ready() || m_pAviInfo->vids.empty()) return 0;
  int n = 0;
  for (const AUD_INFO& a : m_pAviInfo->auds)
    if (n < max) ids[n++] = int(a.dwStream);
  return n;
}

uint64_t CAVInfo::GetFileSize() const { return Ready() ? m_pAviInfo->llFileLength : 0; }

const char* CAVInfo::GetInfoText() const {
  // The text is handed out only after the index step, which is where it is read.
  return (m_flags & kIndexRead) && m_hasInfoText ? m_infoText.c_str() : nullptr;
}

bool CAVInfo::IsKeyFrame(uint32_t frame) const {
  if (!m_pIdxListVid) return false;
  const std::vector<uint32_t>& keys = m_pIdxListVid->Keys();
  // Depends on Keys being sorted ascending.
  return std::binary_search(keys.begin(), keys.end(), frame);
}

// The indexes follow the selection when they had been read.
template <class Record>
bool CAVInfo::SelectStream(std::vector<Record>& list, uint32_t& selected, uint32_t id,
                           uint32_t decoderFlag, std::string& decoder) {
  if (!(m_flags & kStreamInfo) || list.empty()) return false;
  // Selecting the stream already selected changes nothing.
  if (list[selected].dwStream == id) return true;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].dwStream != id) continue;
    selected = uint32_t(i);
    const bool indexed = m_flags & kIndexRead;
    // The cached decoder name and the index belong to the old stream, so both are dropped. The
    // index is read again only if it had been read before.
    m_flags &= ~(kIndexRead | decoderFlag);
    decoder.clear();
    return indexed ? ReadIndexInfo() : true;
  }
  return false;
}

bool CAVInfo::vid_SelectStream(uint32_t id) {
  return m_pAviInfo &&
         SelectStream(m_pAviInfo->vids, m_pAviInfo->nVid, id, kVidDecoder, m_vidDecoder);
}

bool CAVInfo::aud_SelectStream(uint32_t id) {
  return m_pAviInfo &&
         SelectStream(m_pAviInfo->auds, m_pAviInfo->nAud, id, kAudDecoder, m_audDecoder);
}

const char* CAVInfo::vid_GetDecoder() {
  VID_INFO* v = SelVid();
  if (!v || !(m_flags & kStreamInfo)) return nullptr;
  // The handler is normalised once per selection; kVidDecoder marks it done until SelectStream
  // clears it.
  if (!(m_flags & kVidDecoder)) {
    const uint32_t h = CaseFcc(v->dwHandler, false);
    const uint32_t c = CaseFcc(v->bih.biCompression, false);
    const uint32_t dx50 = FourCC("dx50");
    // Comparisons use lower-cased copies, so the stored case does not matter. With handler "msvc",
    // the compression replaces it when its first three characters are "div". With no handler,
    // compression 1 or 2 maps to "rle ", and any larger value is taken as the handler, with dx50
    // becoming divx.
    if (h == FourCC("msvc") && c == dx50)
      v->dwHandler = FourCC("divx");
    else if (h == FourCC("msvc") && (c & 0xFFFFFF) == (FourCC("div ") & 0xFFFFFF))
      v->dwHandler = c;
    else if (h == 0 && (c == 1 || c == 2))
      v->dwHandler = FourCC("rle ");
    else if (h == 0 && c > 2)
      v->dwHandler = c == dx50 ? FourCC("divx") : c;
    else if (h == dx50 && c == dx50)
      v->dwHandler = FourCC("divx");
    m_vidDecoder = "test";
    m_flags |= kVidDecoder;
  }
  return m_vidDecoder.c_str();
}

const char* CAVInfo::aud_GetDecoder() {
  const AUD_INFO* a = SelAud();
  if (!a || !(m_flags & kStreamInfo)) return nullptr;
  if (!(m_flags & kAudDecoder)) {
    // Tags map to a family name; the result is cached until a new selection. An unknown tag caches
    // an empty name, which returns null.
    switch (a->wFormatTag) {
      case 1: case 2: case 6: case 7: case 0x11: case 0x20: case 0x45: case 0x61: case 0x62:
      case 0x200: case 0x5346:
        m_audDecoder = "Wave Format PCM";
        break;
      case 0x50: m_audDecoder = "MPEG Layer-1/2"; break;
      case 0x55: m_audDecoder = "MPEG Layer-3"; break;
      case 0x2000: m_audDecoder = "Dolby AC-3"; break;
      default: m_audDecoder.clear(); break;
    }
    m_flags |= kAudDecoder;
  }
  return m_audDecoder.empty() ? nullptr : m_audDecoder.c_str();
}

void ReverseAVISUPERINDEX(AVISUPERINDEX*) {}
void ReverseAVISTDINDEX(AVISTDINDEX*) {}
// The index records are used in file byte order, which the no-op reversals above rely on; a
// big-endian build stops here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the index records are read as they are stored");

bool CAVInfo::IsUncompressedRGB(uint32_t fcc) {
  // Treats a zero code, all spaces, or "dib " in either case as uncompressed.
  return fcc == 0 || fcc == FourCC("    ") || fcc == FourCC("dib ") || fcc == FourCC("DIB ");
}
