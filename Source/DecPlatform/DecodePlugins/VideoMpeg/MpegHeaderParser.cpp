// The MPEG video header parser. Its "SEQ_START_CODE" and "EXT_START_CODE"
// lines are the system's own and go to standard output through
// FixedOutput.h as they are.
#include "MpegHeaderParser.h"

#include <climits>

#include "ByteReader.h"
#include "FixedOutput.h"
#include "Programs/MediaInfo.h"
#include "StartCodes.h"

const int kMpegFrameRateTable[16] = {0,     24000, 24024, 25025, 30000, 30030, 50050, 60000,
                                     60060, 15015, 5005,  10010, 12012, 15015, 25025, 25025};

namespace {

constexpr int kPictureStartCode = 0x100;
constexpr int kSliceFirst = 0x101;
constexpr int kSliceLast = 0x1AF;
constexpr int kSequenceHeaderCode = 0x1B3;
constexpr int kExtensionStartCode = 0x1B5;
constexpr int kSequenceExtensionId = 1;
constexpr int64_t kBitRateUnit = 400;
constexpr int64_t kBitRateExtensionUnit = kBitRateUnit << 18;

int SaturateBitRate(int64_t value) { return value > INT_MAX ? INT_MAX : int(value); }

// The next start code at or after pos (00 00 01 xx); pos then stands after
// its code byte. -1 when the payload runs out first.
int NextStartCode(const uint8_t* data, int size, int& pos) {
  const size_t at = FindStartCode(data, size_t(size), size_t(pos));
  if (at + kStartCodeSize > size_t(size)) {
    pos = size;
    return -1;
  }
  pos = int(at + kStartCodeSize);
  return int(0x100 | data[at + kStartCodePrefixSize]);
}

}  // namespace

int ParseMpegVideoHeader(const uint8_t* data, int size, xVideoInfo* info, int* bitrate) {
  if (!data || size <= 0 || !info) return -1;
  bool haveHeader = false;
  int headerWidth = 0;
  int headerBitRate = 0;
  int lastCode = -1;
  int pos = 0;
  for (;;) {
    const int code = NextStartCode(data, size, pos);
    if (code < 0) break;
    lastCode = code;
    if (code >= kSliceFirst && code <= kSliceLast) return code - kSliceFirst;
    if (code == kPictureStartCode) continue;
    const int left = size - pos;
    if (code == kSequenceHeaderCode && left >= 7) {
      BitReader bits(data + pos, 7);
      const int width = int(bits.Bits(12));
      const int height = int(bits.Bits(12));
      const uint32_t aspect = bits.Bits(4);
      const uint32_t rateCode = bits.Bits(4);
      const int64_t rate = int64_t(bits.Bits(18)) * kBitRateUnit;
      info->nWidth = width;
      info->nHeight = height;
      if (aspect == 1) {
        info->nAspectX = 0;
        info->nAspectY = 0;
      } else if (aspect == 3) {
        info->nAspectX = 16;
        info->nAspectY = 9;
      } else {
        info->nAspectX = 4;
        info->nAspectY = 3;
      }
      info->dFrameRate = kMpegFrameRateTable[rateCode & 15] / 1001.0;
      haveHeader = true;
      headerWidth = width;
      headerBitRate = SaturateBitRate(rate);
      if (bitrate) *bitrate = headerBitRate;
      PrintFixedOut("SEQ_START_CODE %dx%d, %.02f, %d kbps\r\n", width, height, info->dFrameRate,
                    headerBitRate / 1000);
    } else if (code == kExtensionStartCode && left > 5 &&
               (data[pos] >> 4) == kSequenceExtensionId) {
      BitReader bits(data + pos, size_t(left));
      bits.Skip(4 + 8 + 1 + 2);  // identifier, profile and level, progressive, chroma format
      const int horizontalExt = int(bits.Bits(2));
      bits.Bits(2);  // vertical size extension: the height is kept as the header gave it
      const int64_t rateExt = bits.Bits(12);
      // A header in an earlier block already filled the outputs: build on them.
      const int baseWidth = haveHeader ? headerWidth : (info->nWidth & 0xFFF);
      int64_t baseRate = headerBitRate;
      if (!haveHeader) baseRate = bitrate && *bitrate > 0 ? *bitrate % kBitRateExtensionUnit : 0;
      const int64_t rate = baseRate + rateExt * kBitRateExtensionUnit;
      if (baseWidth > 0) info->nWidth = baseWidth | (horizontalExt << 12);
      if (bitrate) *bitrate = SaturateBitRate(rate);
      PrintFixedOut("EXT_START_CODE %dx%d, %.02f, %d kbps\r\n", info->nWidth, info->nHeight,
                    info->dFrameRate, SaturateBitRate(rate) / 1000);
    }
  }
  return lastCode;
}
