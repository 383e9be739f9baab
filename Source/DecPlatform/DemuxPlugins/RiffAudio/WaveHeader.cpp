#include "WaveHeader.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "LogClient.h"
#include "PortTypes.h"

namespace {

// No real file has more chunks before its samples.
constexpr int kMaxChunks = 1024;
constexpr int kFmtFieldBytes = 16;
constexpr uint32_t kMaxFmtBytes = 18 + 65535;

constexpr uint16_t kTagPcm = 0x0001;
constexpr uint16_t kTagMsAdpcm = 0x0002;
constexpr uint16_t kTagALaw = 0x0006;
constexpr uint16_t kTagMuLaw = 0x0007;
constexpr uint16_t kTagImaAdpcm = 0x0011;
constexpr uint16_t kTagExtensible = 0xFFFE;

bool IsAdpcm(uint16_t tag) { return tag == kTagMsAdpcm || tag == kTagImaAdpcm; }

// The fields of the fmt chunk in h.format and the seek unit; returns the
// byte rate.
uint64_t ReadFormat(WaveHeader* h) {
  ByteReader fmt(h->format.data(), h->format.size());
  h->nFormatTag = fmt.U16LE();
  h->nChannels = fmt.U16LE();
  h->nSampleRate = fmt.U32LE();
  h->nAvgBytesPerSec = fmt.U32LE();
  h->nBlockAlign = fmt.U16LE();
  h->nBitsPerSample = fmt.U16LE();
  const uint16_t extension = fmt.Has(2) ? fmt.U16LE() : 0;
  h->nCodingTag = h->nFormatTag;
  // The extensible form names the coding by a GUID whose first two bytes
  // are the format tag.
  if (h->nFormatTag == kTagExtensible && extension >= 22 && fmt.Has(22)) {
    fmt.Skip(6);
    h->nCodingTag = fmt.U16LE();
  } else if (IsAdpcm(h->nFormatTag) && extension >= 2 && fmt.Has(2)) {
    h->nSamplesPerBlock = fmt.U16LE();
  }

  uint64_t rate = uint64_t(h->nChannels) * h->nBitsPerSample * h->nSampleRate / 8;
  // ADPCM blocks carry a header besides their 4-bit samples: time by whole
  // blocks, and seek to a block's start.
  if (IsAdpcm(h->nCodingTag) && h->nBlockAlign > 0) {
    if (h->nSamplesPerBlock > 0 && rate > 0)
      rate = std::max<uint64_t>(1, uint64_t(h->nSampleRate) * h->nBlockAlign / h->nSamplesPerBlock);
    h->nSeekUnit = h->nBlockAlign;
  } else {
    // Whole sample frames, so that a seek never lands between two channels'
    // samples; the even offset where a frame is a single byte or not whole.
    const uint32_t frame = uint32_t(h->nChannels) * h->nBitsPerSample / 8;
    h->nSeekUnit = (h->nBitsPerSample % 8 == 0 && frame >= 2) ? int32_t(frame) : 2;
  }
  return rate;
}

const wchar_t* NameOf(const ReaderView& reader) {
  const wchar_t* name = reader.FileName();
  return name ? name : L"";
}

WaveParse Damaged(const ReaderView& reader, const wchar_t* why) {
  LogEx(L"WAV: [%ls] %ls.", NameOf(reader), why);
  return WaveParse::Damaged;
}

}  // namespace

uint32_t WaveCodecFourCC(const WaveHeader& header) {
  switch (header.nCodingTag) {
    case kTagALaw:
      return FourCC("PCMA");
    case kTagMuLaw:
      return FourCC("PCMM");
    case kTagMsAdpcm:
      return FourCC("PMMS");
    case kTagImaAdpcm:
      return FourCC("PMIW");
    case kTagPcm:
    default:  // codings the PCM plug-in has no entry for stay as they were
      return FourCC("PCM ");
  }
}

WaveParse ParseWaveHeader(const ReaderView& reader, WaveHeader* header) {
  if (!reader.Usable() || !header) return WaveParse::NotWave;
  unsigned char riff[12];
  if (!reader.ReadAt(0, riff, int(sizeof(riff)))) return WaveParse::NotWave;
  if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0) return WaveParse::NotWave;

  const int64_t length = reader.Length();
  WaveHeader h;
  bool haveFormat = false;
  int64_t offset = 12;
  for (int i = 0;; ++i) {
    if (i == kMaxChunks) return Damaged(reader, L"too many chunks before the sample data");
    unsigned char head[8];
    if (offset + 8 > length || !reader.ReadAt(offset, head, 8))
      return Damaged(reader, haveFormat ? L"no data chunk" : L"no fmt chunk");
    ByteReader chunk(head, sizeof(head));
    chunk.Skip(4);
    const uint32_t size = chunk.U32LE();
    const int64_t body = offset + 8;

    // The fourth byte of the fmt id is not compared: some writers store a 0.
    if (!haveFormat && memcmp(head, "fmt", 3) == 0) {
      if (size < kFmtFieldBytes) return Damaged(reader, L"fmt chunk too short");
      // Kept whole for the decoder, up to the largest extension a wave
      // format record can declare.
      const int want = int(std::min<uint32_t>(size, kMaxFmtBytes));
      h.format.resize(size_t(want));
      const int got = reader.ReadUpToAt(body, h.format.data(), want);
      if (got < kFmtFieldBytes) return Damaged(reader, L"fmt chunk cut short");
      h.format.resize(size_t(got));
      const uint64_t rate = ReadFormat(&h);
      if (rate == 0) return Damaged(reader, L"byte rate of 0");
      if (rate > uint64_t(INT32_MAX)) return Damaged(reader, L"byte rate out of range");
      h.nByteRate = int32_t(rate);
      haveFormat = true;
    } else if (memcmp(head, "data", 4) == 0) {
      if (!haveFormat) return Damaged(reader, L"data chunk before the fmt chunk");
      h.llDataStart = body;
      h.llDataSize = std::max<int64_t>(0, std::min<int64_t>(size, length - body));
      if (h.llDataSize < int64_t(size))
        LogEx(L"WAV: [%ls] data chunk cut to %lld of %u bytes.", NameOf(reader),
              static_cast<long long>(h.llDataSize), unsigned(size));
      *header = h;
      return WaveParse::Ok;
    }
    // Chunks are padded to an even size.
    offset = body + int64_t(size) + (size & 1);
  }
}
