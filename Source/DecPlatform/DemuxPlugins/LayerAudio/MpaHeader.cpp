/*
 * Decodes four-byte MPEG audio frame headers into strAudioInfo through bit-rate and sample-rate
 * tables, and reads a Xing header when one follows. It also exports helpers for the frame size,
 * the ID3v2 tag size and sync-pair searches.
 */
#include "MpaHeader.h"

#include <cstring>

#include "ByteReader.h"
#include "PortTypes.h"

namespace {

// kbit/s by index 0-14; index 15 is invalid.
const int kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 II, III
};
const int kSampleRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

constexpr int kXingOffset = 36;
// The bytes needed for the Xing data: the tag at 36, then four bytes each of tag, flags, frame
// count and byte count, then the 100-byte table, so 36 + 16 + 100 = 152.
constexpr int kXingSize = 52 + 100;

}  // namespace

int FetchInfo(const uint8_t* bytes, int count, strAudioInfo& info) {
  if (!bytes || count < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return 0;
  const int versionField = (bytes[1] >> 3) & 3;
  const int layerField = (bytes[1] >> 1) & 3;
  info.nVersion = versionField == 3 ? 1 : versionField == 2 ? 2 : versionField == 0 ? 3 : -1;
  const int layer = layerField == 3 ? 1 : layerField == 2 ? 2 : layerField == 1 ? 3 : 0;
  info.dwFourCC = layer == 1 ? FourCC("MP1A") : layer == 2 ? FourCC("MP2A")
                  : layer == 3 ? FourCC("MP3 ") : 0;
  if (info.nVersion < 0 || layer == 0 || info.nVersion == 3) return 0;

  const int rateIndex = bytes[2] >> 4;
  // For FF FB 90: version field 3 is MPEG-1 and layer field 1 is layer III, so row 2 is used; rate
  // index 9 gives 128 kbit/s, and sample-rate index 0 gives 44100.
  const int table = info.nVersion == 1 ? layer - 1 : (layer == 1 ? 3 : 4);
  info.nBitRate = rateIndex < 15 ? kBitRates[table][rateIndex] * 1000 : 0;
  if (info.nBitRate == 0) return 0;
  const int srIndex = (bytes[2] >> 2) & 3;
  info.nSampleRate = srIndex < 3 ? kSampleRates[info.nVersion - 1][srIndex] : 0;
  if (info.nSampleRate < 8000) return 0;
  info.nChannels = (bytes[3] >> 6) == 3 ? 1 : 2;
  info.nPadding = 0;

  if (count >= kXingSize && memcmp(bytes + kXingOffset, "Xing", 4) == 0) {
    // Reading begins 8 bytes past the tag and skips the flags, so the fields are taken whatever
    // the flags say.
    ByteReader r(bytes + kXingOffset + 8, size_t(count - kXingOffset - 8));
    const uint32_t frames = r.U32BE();
    info.bXing = 1;
    info.dXingDuration = double(frames) * 26 / 1000.0;
    info.dwXingBytes = r.U32BE();
    r.Read(info.byXingTable, sizeof(info.byXingTable));
  }
  return 1;
}

MV_CAPI int ComputFrameSize(strAudioInfo& info) {
  if (info.nSampleRate <= 0) return 0;
  // 128,000 × 144 / 44,100 = 417.96, which truncates to 417; the same factor is used for every
  // layer.
  return int32_t(int64_t(info.nBitRate) * 144 / info.nSampleRate) + info.nPadding;
}

MV_CAPI int ComputeID3HeaderSize(const uint8_t* bytes, int count) {
  if (!bytes || count <= 10 || memcmp(bytes, "ID3", 3) != 0) return 0;
  // Seven bits come from each of bytes 6 to 9: 00 00 07 76 gives 7 << 7 | 0x76 = 1014, not
  // counting the 10 header bytes.
  return ((bytes[6] & 0x7F) << 21) | ((bytes[7] & 0x7F) << 14) | ((bytes[8] & 0x7F) << 7) |
         (bytes[9] & 0x7F);
}

MV_CAPI int FindSynBitPos(const uint8_t* bytes, int count) {
  if (!bytes || count < 2) return -1;
  for (int i = 0; i + 1 < count; ++i)
    if (IsSyncPair(bytes[i], bytes[i + 1])) return i;
  return -1;
}

// Returns the first FF followed by E0 or above after the tag, but only once a second such pair
// follows; a tag that reaches the buffer's end returns its size.
MV_CAPI int FileAnaly(const uint8_t* bytes, int count) {
  if (!bytes || count <= 0) return -1;
  const int start = ComputeID3HeaderSize(bytes, count);
  if (start >= count) return start;
  int first = -1;
  for (int i = start; i + 1 < count; ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xE0) {
      if (first < 0)
        first = i;
      else
        return first;
    }
  }
  return -1;
}
