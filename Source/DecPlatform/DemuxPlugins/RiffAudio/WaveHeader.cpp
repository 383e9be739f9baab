#include "WaveHeader.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "LogClient.h"

namespace {

// No real file has more chunks before its samples.
constexpr int kMaxChunks = 1024;
constexpr int kFmtFieldBytes = 16;

const wchar_t* NameOf(const STREAM_READER& reader) {
  const wchar_t* name = reader.GetFileName ? reader.GetFileName(reader.hStream) : nullptr;
  return name ? name : L"";
}

WaveParse Damaged(const STREAM_READER& reader, const wchar_t* why) {
  LogEx(L"WAV: [%ls] %ls.", NameOf(reader), why);
  return WaveParse::Damaged;
}

}  // namespace

int ReadAt(const STREAM_READER& reader, int64_t offset, unsigned char* buffer, int count) {
  if (!reader.hStream || reader.Seek(reader.hStream, offset, 0) != 0) return 0;
  int done = 0;
  while (done < count) {
    const int n = reader.Read(reader.hStream, buffer + done, static_cast<unsigned long>(count - done));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

WaveParse ParseWaveHeader(const STREAM_READER& reader, WaveHeader* header) {
  if (!reader.hStream || !header) return WaveParse::NotWave;
  unsigned char riff[12];
  if (ReadAt(reader, 0, riff, sizeof(riff)) != int(sizeof(riff))) return WaveParse::NotWave;
  if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0) return WaveParse::NotWave;

  const int64_t length = reader.GetLength(reader.hStream);
  WaveHeader h;
  bool haveFormat = false;
  int64_t offset = 12;
  for (int i = 0;; ++i) {
    if (i == kMaxChunks) return Damaged(reader, L"too many chunks before the sample data");
    unsigned char head[8];
    if (offset + 8 > length || ReadAt(reader, offset, head, 8) != 8)
      return Damaged(reader, haveFormat ? L"no data chunk" : L"no fmt chunk");
    ByteReader chunk(head, sizeof(head));
    chunk.Skip(4);
    const uint32_t size = chunk.U32LE();
    const int64_t body = offset + 8;

    // The fourth byte of the fmt id is not compared: some writers store a 0.
    if (!haveFormat && memcmp(head, "fmt", 3) == 0) {
      if (size < kFmtFieldBytes) return Damaged(reader, L"fmt chunk too short");
      unsigned char fields[kFmtFieldBytes];
      if (ReadAt(reader, body, fields, kFmtFieldBytes) != kFmtFieldBytes)
        return Damaged(reader, L"fmt chunk cut short");
      ByteReader fmt(fields, sizeof(fields));
      h.nFormatTag = fmt.U16LE();
      h.nChannels = fmt.U16LE();
      h.nSampleRate = fmt.U32LE();
      h.nAvgBytesPerSec = fmt.U32LE();
      h.nBlockAlign = fmt.U16LE();
      h.nBitsPerSample = fmt.U16LE();
      const uint64_t rate = uint64_t(h.nChannels) * h.nBitsPerSample * h.nSampleRate / 8;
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
