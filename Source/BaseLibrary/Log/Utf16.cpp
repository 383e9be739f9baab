/*
 * Converts UTF-32 wide text to UTF-16 units, splitting code points above U+FFFF into surrogate
 * pairs, replacing or refusing invalid values by the strict flag, and stopping when the
 * destination is full. W32toW16 is the exported form without the written count.
 */
#include "Utf16.h"

#include <cwchar>

#include "LogService.h"

int ConvertW32toW16(const wchar_t* src, int srcLength, uint16_t* dst, int dstLength, bool strict,
                    size_t* written) {
  size_t out = 0;
  int result = 0;
  if (written) *written = 0;
  // Null source gives 3 and writes nothing.
  if (!src) return 3;
  // With -1 the terminator is converted and counted too.
  const size_t count = srcLength < 0 ? wcslen(src) + 1 : size_t(srcLength);
  // A null destination or negative length means no room, so the first unit already gives 2.
  const size_t cap = (!dst || dstLength < 0) ? 0 : size_t(dstLength);
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = uint32_t(src[i]);
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) {
        result = 3;
        break;
      }
      c = 0xFFFD;
    } else if (c > 0x10FFFF) {
      if (strict) {
        result = 3;
        // A value above U+10FFFF is skipped and conversion goes on; a surrogate value stops it.
        continue;
      }
      c = 0xFFFD;
    }
    if (c <= 0xFFFF) {
      if (out >= cap) {
        result = 2;
        break;
      }
      dst[out++] = uint16_t(c);
    } else {
      if (out + 2 > cap) {  // a pair needs two units
        result = 2;
        break;
      }
      // For U+1F600: c becomes 0xF600, the high unit 0xD800 + 0x3D = 0xD83D, the low unit 0xDC00 +
      // 0x200 = 0xDE00.
      c -= 0x10000;
      dst[out++] = uint16_t(0xD800 + (c >> 10));
      dst[out++] = uint16_t(0xDC00 + (c & 0x3FF));
    }
  }
  if (written) *written = out;
  return result;
}

int W32toW16(const wchar_t* src, int srcLength, uint16_t* dst, int dstLength, unsigned strict) {
  return ConvertW32toW16(src, srcLength, dst, dstLength, strict != 0, nullptr);
}
