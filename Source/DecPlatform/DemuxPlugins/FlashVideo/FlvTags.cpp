// The FLV tag reader. Codec names are the system's own texts.
#include "FlvTags.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "LogClient.h"
#include "PortTypes.h"

namespace {

struct CodecRow {
  int id;
  uint32_t fourcc;
  const wchar_t* name;
};

const CodecRow kVideoCodecs[] = {
    {2, FourCC("FLV1"), L"Sorenson H.263"}, {3, FourCC("SCRV"), L"Screen video"},
    {4, FourCC("VP6F"), L"VP6F video"},     {5, FourCC("VP6A"), L"VP6A video"},
    {6, FourCC("SCV2"), L"Screen video V2"}, {7, FourCC("H264"), L"H.264"},
};

const CodecRow kAudioFormats[] = {
    {0, FourCC("PCM "), L"PCM Audio"},
    {1, FourCC("ADPM"), L"ADPCM Audio"},
    {2, FourCC("MP3 "), L"MPEG-1 Audio Layer 3"},
    {3, FourCC("PMLE"), L"PCM LE"},
    {5, FourCC("NEL8"), L"Nellymoser 8kHz Audio"},
    {6, FourCC("NELL"), L"Nellymoser Audio"},
    {10, FourCC("AAC "), L"AAC Audio"},
    {11, FourCC("SPEX"), L"Speex Audio"},
};

template <size_t N>
uint32_t Lookup(const CodecRow (&rows)[N], int id, const wchar_t** name) {
  for (const CodecRow& r : rows) {
    if (r.id == id) {
      if (name) *name = r.name;
      return r.fourcc;
    }
  }
  if (name) *name = nullptr;
  return 0;
}

// Appends 00 00 00 01 and a unit to the block, when it fits.
bool PutUnit(MEDIA_BLOCK* block, int capacity, const uint8_t* unit, size_t size) {
  if (size > size_t(capacity) || size_t(block->nDataEnd) + 4 + size > size_t(capacity)) return false;
  uint8_t* out = block->pBuffer + block->nDataEnd;
  out[0] = out[1] = out[2] = 0;
  out[3] = 1;
  memcpy(out + 4, unit, size);
  block->nDataEnd += int32_t(4 + size);
  return true;
}

}  // namespace

uint32_t FlvVideoFourCC(int codecId, const wchar_t** name) { return Lookup(kVideoCodecs, codecId, name); }
uint32_t FlvAudioFourCC(int soundFormat, const wchar_t** name) {
  return Lookup(kAudioFormats, soundFormat, name);
}

bool FlvWholeTagAt(const uint8_t* w, int64_t n, int64_t i, uint32_t* dataSize) {
  if (!w || i < 0 || i + 15 > n || (w[i] != 8 && w[i] != 9)) return false;
  ByteReader window(w, size_t(n));
  window.Seek(size_t(i) + 1);
  const uint32_t size = window.U24BE();
  window.Seek(size_t(i) + 11 + size);  // the trailer
  const uint32_t previous = window.U32BE();
  if (window.Overrun() || previous != size + 11) return false;
  if (dataSize) *dataSize = size;
  return true;
}

int64_t FlvFindWholeTag(const uint8_t* w, int64_t n, bool fromEnd) {
  if (fromEnd) {
    for (int64_t i = n - 15; i >= 0; --i)
      if (FlvWholeTagAt(w, n, i)) return i;
  } else {
    for (int64_t i = 0; i < n - 15; ++i)
      if (FlvWholeTagAt(w, n, i)) return i;
  }
  return -1;
}

int ReadPacket(const ReaderView& reader, MEDIA_BLOCK* block, int capacity, unsigned* truncated,
               unsigned* sequenceHeader, FLV_STREAM_EX* ex) {
  if (!block || !block->pBuffer || capacity < kFlvBlockHeader) return 0;
  block->nDataEnd = block->nDataOffset = block->nPayloadSize = 0;
  if (truncated) *truncated = 0;
  uint8_t head[kFlvBlockHeader];
  uint32_t dataSize = 0;
  bool resynced = false;
  for (;;) {
    memset(head, 0, sizeof(head));
    if (!reader.ReadFull(head, 8)) return 0;
    uint8_t* tag = head + 4;
    resynced = false;
    if (tag[0] != 8 && tag[0] != 9 && tag[0] != 18) {
      // Out of step: the tag header is kept before four zero bytes.
      const int64_t found = FindCrectHeadForBack(reader, reader.Pos() - 4);
      if (found < 0 || !reader.ReadAt(found, head, 4)) return 0;
      tag = head;
      resynced = true;
    }
    if (!reader.ReadFull(tag + 4, 7)) return 0;
    if (resynced) memset(head + 11, 0, 4);
    ByteReader header(tag, size_t(head + sizeof(head) - tag));
    header.Skip(1);
    dataSize = header.U24BE();
    if (int64_t(dataSize) <= int64_t(capacity) - kFlvBlockHeader) break;
    // More data than a block holds: the tag is refused, not cut.
    LogEx(L"FLVDemuxer: a tag of %u bytes at %lld does not fit a block; skipped.", dataSize,
          (long long)reader.Pos() - 11);
    if (!reader.SeekBy(int64_t(dataSize))) return 0;
  }
  memcpy(block->pBuffer, head, kFlvBlockHeader);
  const uint8_t* tag = resynced ? head : head + 4;
  const int got = reader.Read(block->pBuffer + kFlvBlockHeader, int(dataSize));
  if (uint32_t(got) < dataSize && truncated) *truncated = 1;

  block->nDataEnd = kFlvBlockHeader + got;
  switch (tag[0]) {
    case 8:
      block->nType = MEDIA_BLOCK_AUDIO;
      block->dwStreamID = 1;
      break;
    case 9:
      block->nType = MEDIA_BLOCK_VIDEO;
      block->dwStreamID = 2;
      break;
    default:
      block->nType = MEDIA_BLOCK_METADATA;
      block->dwStreamID = 0;
      break;
  }
  block->nDataOffset = got > 0 ? kFlvBlockHeader + 1 : kFlvBlockHeader;
  block->llPTS = block->llDTS = int64_t(FlvTagTime(tag + 4)) * 10000;
  block->dwFlags = 0;
  const uint32_t fourcc = parse_packet(block, capacity, ex);
  if ((fourcc == FourCC("VP6F") || fourcc == FourCC("VP6A")) && got > 1) block->nDataOffset += 1;
  if (fourcc == FourCC("AAC ") && got > 1) {
    if (block->pBuffer[block->nDataOffset] == 0 && sequenceHeader) *sequenceHeader = 1;
    block->nDataOffset += 1;
  }
  block->nPayloadSize = block->nDataEnd - block->nDataOffset;
  return kFlvBlockHeader + got;
}

uint32_t parse_packet(MEDIA_BLOCK* block, int capacity, FLV_STREAM_EX* ex) {
  block->dwFourCC = 0;
  if (block->nDataOffset <= kFlvBlockHeader || block->nDataEnd <= kFlvBlockHeader) return 0;
  const uint8_t first = block->pBuffer[block->nDataOffset - 1];
  if (block->nType == MEDIA_BLOCK_VIDEO) {
    block->dwFourCC = FlvVideoFourCC(first & 0x0F);
    if ((first >> 4) == 1) block->dwFlags |= MEDIA_BLOCK_KEYFRAME;
    if ((first & 0x0F) == 7) parse_packet_264(block, capacity, ex);
  } else if (block->nType == MEDIA_BLOCK_AUDIO) {
    block->dwFourCC = FlvAudioFourCC(first >> 4);
  }
  return block->dwFourCC;
}

void parse_packet_264(MEDIA_BLOCK* block, int capacity, FLV_STREAM_EX* ex) {
  if (!ex) return;
  const int end = block->nDataEnd;
  const int offset = block->nDataOffset;
  block->nDataEnd = block->nDataOffset = 0;
  if (end - offset <= 3) return;
  try {
    ex->scratch.assign(block->pBuffer + offset, block->pBuffer + end);
  } catch (...) {
    LogEx(L"FLVDemuxer: no memory to rebuild an H.264 tag.");
    return;
  }
  ByteReader payload(ex->scratch.data(), ex->scratch.size());
  const uint8_t packetType = payload.U8();
  payload.Skip(3);  // composition time
  if (packetType == 0) {
    if (payload.Size() < 10) return;
    ByteReader record = payload.Sub(payload.Remaining());
    record.Skip(4);
    ex->nalLengthSize = (record.U8() & 3) + 1;
    int count = record.U8() & 0x1F;
    for (int set = 0; set < 2; ++set) {
      for (; count > 0; --count) {
        const uint16_t size = record.U16BE();
        if (record.Overrun() || !record.Has(size)) return;
        if (!PutUnit(block, capacity, record.Current(), size)) return;
        record.Skip(size);
      }
      if (set == 0) {
        count = record.U8();
        if (record.Overrun()) return;
      }
    }
    return;
  }
  const int lengthSize = ex->nalLengthSize == 2 ? 2 : 4;
  while (payload.Has(size_t(lengthSize))) {
    const uint32_t size = lengthSize == 2 ? payload.U16BE() : payload.U32BE();
    if (!payload.Has(size)) break;
    // The rebuilt block grows by two bytes a unit with 2-byte lengths.
    if (!PutUnit(block, capacity, payload.Current(), size)) {
      LogEx(L"FLVDemuxer: an H.264 tag does not fit a block in start-code form; cut.");
      break;
    }
    payload.Skip(size);
  }
}

int64_t FindCrectHeadForBack(const ReaderView& reader, int64_t position) {
  const FlvKeepPosition keep(reader);
  const int64_t length = reader.Length();
  int64_t result = -1;
  if (position >= 0 && position < length) {
    const int count = int(std::min<int64_t>(length - position, kFlvSearchWindow));
    std::vector<uint8_t> window(static_cast<size_t>(count));
    const int n = reader.ReadUpToAt(position, window.data(), count);
    const int64_t i = FlvFindWholeTag(window.data(), n, false);
    if (i >= 0) result = position + i;
  }
  return result;
}
