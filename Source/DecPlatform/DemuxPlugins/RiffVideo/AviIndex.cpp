// The three ways to the sample indexes of the selected streams: the legacy
// idx1 chunk, the OpenDML super and standard indexes, and a scan of the movi
// data when neither serves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "AviInfo.h"
#include "ByteReader.h"
#include "LogClient.h"

namespace {

constexpr uint32_t kIndexReadLimit = 64u << 20;  // bytes of one index chunk

// Layer III bit rates in kbit/s by the version bit: MPEG-2/2.5, then MPEG-1.
constexpr int kLayer3Rates[2][15] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};

// A chunk ID carries its two-character type in its upper 16 bits, second character highest. The
// types db, dc and pc count as video, and wb counts as audio.
bool IsVideoChunk(uint32_t id) {
  const uint32_t tail = id >> 16;
  return tail == ('d' | ('b' << 8)) || tail == ('d' | ('c' << 8)) || tail == ('p' | ('c' << 8));
}
bool IsAudioChunk(uint32_t id) { return (id >> 16) == ('w' | ('b' << 8)); }

}  // namespace

// An entry of a hostile index may point past the end of the file: what lies
// beyond it is not indexed, so no block size promises more than the file.
void CAVInfo::AddEntry(CIndexList& list, int64_t position, uint32_t size, unsigned key) {
  // Entries at or past the file end are dropped, and sizes are trimmed to the bytes left: in a
  // 1000-byte file, position 900 with size 500 stores 100.
  const uint64_t length = m_pAviInfo->llFileLength;
  if (position < 0 || uint64_t(position) >= length) return;
  list.Add(position, uint32_t(std::min<uint64_t>(size, length - uint64_t(position))), key);
}

// An existing list is emptied in place. A missing list is created only when create is set, so
// ReadSuperIndex leaves absent lists null.
void CAVInfo::ResetList(std::unique_ptr<CIndexList>& list, bool create) {
  if (list)
    list->Clear();
  else if (create)
    list = std::make_unique<CIndexList>();
}

// Seeks to the end of the movi chunk and walks the following chunks until idx1. Any read failure
// before idx1 returns false with both lists empty.
bool CAVInfo::ReadAviIdx1() {
  const ChunkOffset* movi = GetChunkOffset(FourCC("movi"), -1);
  if (!movi) return false;
  ResetList(m_pIdxListVid, true);
  ResetList(m_pIdxListAud, true);
  const uint64_t moviData = movi->llPos;
  SEEK_FILE(int64_t(moviData + movi->dwSize), 0);
  AVICHUNK c{};
  for (;;) {
    const uint32_t id = ReadAviChunk(&c, 1, 0);
    if (!id) return false;
    if (id == FourCC("idx1")) break;
    // LIST and RIFF are skipped by four bytes less than their size; other chunks are skipped by
    // their full size.
    SEEK_FILE(id == FourCC("LIST") || id == FourCC("RIFF") ? int64_t(c.size) - 4 : int64_t(c.size), 1);
  }
  const uint64_t left =
      m_pAviInfo->llFileLength > m_pos ? m_pAviInfo->llFileLength - m_pos : 0;
  // The read is bounded by the chunk, by the bytes left in the file and by 64 MiB, then rounded
  // down to whole 16-byte entries. A 100-byte chunk reads 96 bytes, which is six entries.
  const uint32_t bytes = uint32_t(std::min<uint64_t>({c.size, left, kIndexReadLimit})) / 16 * 16;
  std::vector<uint8_t> raw(bytes);
  const int got = m_reader.Read(raw.data(), int(bytes));
  m_pos += uint64_t(got);
  // Entries are counted from the bytes actually read, so a short read only shortens the index.
  const size_t count = size_t(got) / 16;

  VID_INFO* vid = SelVid();
  AUD_INFO* aud = SelAud();
  const int selVid = vid ? int(vid->dwStream) : -1;
  const int selAud = aud ? int(aud->dwStream) : -1;
  // With five streams or fewer, the stream number is taken from the second ID character as a
  // single digit; otherwise StreamNumber decodes it.
  const bool oneDigit = m_pAviInfo->vids.size() + m_pAviInfo->auds.size() <= 5;
  int base = -1;  // 1: offsets count from the movi FourCC; 0: absolute
  ByteReader br(raw.data(), count * 16);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t id = br.U32LE();
    const uint32_t flags = br.U32LE();
    const uint32_t offset = br.U32LE();
    const uint32_t length = br.U32LE();
    const int number = oneDigit ? int(uint8_t(id >> 8)) - '0' : StreamNumber(id);
    if (number < 0 || !StreamIDtoPos(uint32_t(number))) continue;
    const bool isVid = number == selVid;
    const bool isAud = !isVid && number == selAud;
    if (!isVid && !isAud) continue;
    // A nonzero audio chunk smaller than nBlockAlign marks the selected audio as variable rate.
    if (isAud && !aud->dwVBR && length && length < aud->nBlockAlign) aud->dwVBR = 1;
    // The offset base is decided once, from the first selected entry. If the four bytes at the
    // movi data plus the offset equal the entry's length, offsets count from the movi FourCC;
    // otherwise they are absolute.
    if (base < 0) {
      uint8_t size[4];
      base = m_reader.ReadAt(int64_t(moviData + offset), size, 4) &&
                     ByteReader(size, 4).U32LE() == length
                 ? 1
                 : 0;
    }
    // Both forms store the data position after the 8-byte chunk header. With movi data at 2048 and
    // offset 4, the relative form gives 2048 - 4 + 4 + 8 = 2056. Flag bit 0x10 is passed on as the
    // key mark.
    const int64_t pos = base ? int64_t(moviData) - 4 + offset + 8 : int64_t(offset) + 8;
    AddEntry(*(isVid ? m_pIdxListVid : m_pIdxListAud), pos, length, flags & 0x10);
  }
  Statistics();
  return true;
}

// Each selected stream that has an indx chunk gets its list reset or created, and then parsed.
// Success for either stream is enough.
bool CAVInfo::ReadSuperIndex() {
  const VID_INFO* vid = SelVid();
  const AUD_INFO* aud = SelAud();
  const ChunkOffset* v = vid ? GetChunkOffset(FourCC("indx"), int(vid->dwStream)) : nullptr;
  const ChunkOffset* a = aud ? GetChunkOffset(FourCC("indx"), int(aud->dwStream)) : nullptr;
  if (!v && !a) return false;
  ResetList(m_pIdxListVid, v != nullptr);
  ResetList(m_pIdxListAud, a != nullptr);
  const bool vOk = v && ParseSuperIndex(v->llPos, v->dwSize, m_pIdxListVid.get(), 0);
  const bool aOk = a && ParseSuperIndex(a->llPos, a->dwSize, m_pIdxListAud.get(), 0);
  if (!vOk && !aOk) return false;
  Statistics();
  // Statistics may have released both lists, so the list is checked again before its count
  // replaces the video length.
  if (m_pIdxListVid && SelVid()) {
    VID_INFO* sel = SelVid();
    if (m_pIdxListVid->Count() != sel->dwLength) sel->dwLength = uint32_t(m_pIdxListVid->Count());
  }
  return true;
}

bool CAVInfo::ParseSuperIndex(uint64_t position, uint32_t size, CIndexList* list, int depth) {
  // At least the 24-byte header is needed, and a position past the file end fails before any seek.
  if (!list || size < 24) return false;
  const uint64_t fileLength = m_pAviInfo->llFileLength;
  if (position >= fileLength) return false;
  SEEK_FILE(int64_t(position), 0);
  uint8_t header[24];
  if (!ReadBytes(header, 24)) return false;
  ByteReader h(header, 24);
  const uint16_t longsPerEntry = h.U16LE();
  h.U8();  // sub-type
  const uint8_t type = h.U8();
  const int32_t inUse = int32_t(h.U32LE());
  const uint32_t chunkId = h.U32LE();
  const uint64_t baseOffset = h.U64LE();
  if (inUse <= 0) return false;

  // The entries are bounded by the chunk and by the file.
  const uint64_t inFile = fileLength - m_pos;
  const uint32_t dataSize =
      uint32_t(std::min<uint64_t>({uint64_t(size - 24), inFile, kIndexReadLimit}));
  // Type 0 lists further index chunks in 16-byte entries of offset, size and duration. Each one is
  // parsed at offset + 8 with size - 8, skipping its chunk header. Any failure stops the walk and
  // fails the whole index.
  if (type == 0) {
    // Only the top level may point at further indexes: a self-pointing
    // entry must not recurse.
    if (longsPerEntry != 4 || depth >= 1) return false;
    const uint32_t count = std::min<uint32_t>(uint32_t(inUse), dataSize / 16);
    std::vector<uint8_t> raw(size_t(count) * 16);
    if (!ReadBytes(raw.data(), uint32_t(raw.size()))) return false;
    ByteReader br(raw.data(), raw.size());
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
      const uint64_t offset = br.U64LE();
      const uint32_t chunkSize = br.U32LE();
      br.U32LE();  // duration
      ok = chunkSize >= 8 && ParseSuperIndex(offset + 8, chunkSize - 8, list, depth + 1);
    }
    return ok;
  }
  if (type != 1) return false;
  // Chunk entries must be 2, 3 or 6 longs wide; other widths fail.
  if (longsPerEntry != 2 && longsPerEntry != 3 && longsPerEntry != 6) return false;
  std::vector<uint8_t> raw(dataSize);
  const int got = m_reader.Read(raw.data(), int(dataSize));
  m_pos += uint64_t(got);
  // A standard index for a stream the file does not list is read past, adds nothing and still
  // counts as success.
  if (!StreamIDtoPos(uint32_t(StreamNumber(chunkId)))) return true;
  const uint32_t width = uint32_t(longsPerEntry) * 4;
  const uint32_t count = std::min<uint32_t>(uint32_t(inUse), uint32_t(got) / width);
  ByteReader br(raw.data(), size_t(got));
  for (uint32_t i = 0; i < count; ++i) {
    ByteReader e = br.Sub(width);
    const uint32_t offset = e.U32LE();
    const uint32_t second = e.U32LE();
    // Offsets are added to the header's base offset. Six-long entries take their size from the
    // third long and are always keys. The others use the second long, where a set top bit means
    // not a key; that bit is masked out of the size.
    if (longsPerEntry == 6) {
      const uint32_t third = e.U32LE();
      AddEntry(*list, int64_t(baseOffset + offset), third, 1);
    } else {
      AddEntry(*list, int64_t(baseOffset + offset), second & 0x7FFFFFFF, !(second & 0x80000000u));
    }
  }
  return true;
}

// Rebuilds the selected streams' indexes by walking movi chunk by chunk while a full 8-byte header
// fits. Audio entries are never keys, and video entries always are.
bool CAVInfo::ReBuildAviIndex() {
  ResetList(m_pIdxListVid, true);
  ResetList(m_pIdxListAud, true);
  const ChunkOffset* movi = GetChunkOffset(FourCC("movi"), -1);
  if (!movi) return false;
  SEEK_FILE(int64_t(movi->llPos), 0);
  const uint64_t fileLength = m_pAviInfo->llFileLength;
  const VID_INFO* vid = SelVid();
  const AUD_INFO* aud = SelAud();
  AVICHUNK c{};
  while (m_pos + 8 <= fileLength) {
    const uint32_t id = ReadAviChunk(&c, 1, 1);
    if (!id) break;
    // The position after ReadAviChunk is the chunk's data, and that is the position each entry
    // stores.
    const int64_t data = int64_t(m_pos);
    const int number = StreamNumber(id);
    if (IsAudioChunk(id) && aud && number == int(aud->dwStream))
      m_pIdxListAud->Add(data, c.size, 0);
    else if (IsVideoChunk(id) && vid && number == int(vid->dwStream))
      m_pIdxListVid->Add(data, c.size, 1);
    // RIFF (AVIX) and LIST (movi) are entered.
    if (id != FourCC("RIFF") && id != FourCC("LIST")) SEEK_FILE(c.size, 1);
  }
  // Tag 0x55 audio is probed for changing bit rates before Statistics runs.
  if (aud && aud->wFormatTag == 0x55) ProbeMp3Rates();
  if (VID_INFO* v = SelVid()) v->dwLength = uint32_t(m_pIdxListVid->Count());
  // The scan counts as found when either list has entries. Statistics runs either way and may
  // release the lists.
  const bool found = m_pIdxListVid->Count() || m_pIdxListAud->Count();
  Statistics();
  return found;
}

void CAVInfo::ProbeMp3Rates() {
  AUD_INFO* aud = SelAud();
  const CIndexList& list = *m_pIdxListAud;
  int first = 0;
  // At most the first 100 audio chunks are examined. A chunk is skipped if it has three bytes or
  // fewer, if its first four bytes cannot be read, or if they fail the header test. The test needs
  // the 11 sync bits, a version other than 1, layer bits of 1, a bit-rate index other than 15, a
  // rate index other than 3 and an emphasis other than 2.
  const size_t n = std::min<size_t>(100, list.Count());
  for (size_t i = 0; i < n; ++i) {
    if (list[i].dwSize <= 3) continue;
    uint8_t b[4];
    if (!m_reader.ReadAt(list[i].llPos, b, 4)) continue;
    const bool header = ((b[0] << 3) | (b[1] >> 5)) == 0x7FF && ((b[1] >> 3) & 3) != 1 &&
                        ((b[1] >> 1) & 3) == 1 && (b[2] >> 4) != 15 && ((b[2] >> 2) & 3) != 3 &&
                        (b[3] & 3) != 2;
    if (!header) continue;
    const int rate = kLayer3Rates[(b[1] >> 3) & 1][b[2] >> 4];
    // The first rate read becomes the reference. A later nonzero rate that differs marks variable
    // rate and ends the probe, so 128 then 160 kbit/s sets dwVBR. A first rate of 0 leaves the
    // reference open for the next header.
    if (!first) {
      first = rate;
    } else if (rate && rate != first) {
      aud->dwVBR = 1;
      break;
    }
  }
}

void CAVInfo::Statistics() {
  VID_INFO* vid = SelVid();
  AUD_INFO* aud = SelAud();
  if (vid && m_pIdxListVid) {
    // The video bit rate is index bytes over the duration taken from dwLength and fFrameRate.
    // 1,000,000 bytes over 250 frames at 25 fps, which is 10 s, give 800 kbit/s. When there is no
    // positive duration, the rate is 0.
    const double seconds = vid->fFrameRate > 0 ? double(vid->dwLength) / vid->fFrameRate : 0;
    const double kbps = seconds > 0 ? double(m_pIdxListVid->Total()) * 8 / (seconds * 1000) : 0;
    vid->fKbps = std::isfinite(kbps) ? float(kbps) : 0.0f;
    vid->dwMaxSample = m_pIdxListVid->Largest();
    vid->dwMaxKeyDistance = m_pIdxListVid->GetMaxKeyDistance();
  }
  if (aud && m_pIdxListAud)
    aud->dDuration = AviAudioSeconds(*aud, m_pIdxListAud->Total());
  // Outside reader mode, the lists exist only to produce these figures and are released here.
  if (!(m_flags & kReaderMode)) {
    m_pIdxListVid.reset();
    m_pIdxListAud.reset();
  }
}
