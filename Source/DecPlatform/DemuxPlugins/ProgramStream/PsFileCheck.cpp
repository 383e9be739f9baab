#include "PsFileCheck.h"

#include <cstring>

#include "StartCodes.h"

namespace ps {

namespace {

bool At(const uint8_t* data, size_t size, size_t offset, const char* text) {
  const size_t n = strlen(text);
  return data && offset + n <= size && memcmp(data + offset, text, n) == 0;
}

}  // namespace

bool IsAviHeader(const uint8_t* data, size_t size) {
  return At(data, size, 0, "RIFF") && At(data, size, 8, "AVI");
}
bool IsFlvHeader(const uint8_t* data, size_t size) { return At(data, size, 0, "FLV"); }
bool IsMp4Header(const uint8_t* data, size_t size) { return At(data, size, 4, "ftyp"); }
bool IsSwfHeader(const uint8_t* data, size_t size) {
  return (At(data, size, 0, "F") || At(data, size, 0, "C")) && At(data, size, 1, "WS");
}
bool IsPackHeaderAtStart(const uint8_t* data, size_t size) {
  return IsStartCodeAt(data, size, 0, kPackStartCode);
}

int JudgeOtherFileHeard(const uint8_t* data, size_t size) {
  if (IsFlvHeader(data, size) || IsAviHeader(data, size) || IsMp4Header(data, size) ||
      IsSwfHeader(data, size))
    return kFileNotOurs;
  if (IsPackHeaderAtStart(data, size)) return kFilePackAtStart;
  return kFileUnknown;
}

int CountStartCodePrefixes(const uint8_t* data, size_t size, int limit) {
  int count = 0;
  size_t pos = 0;
  while (count < limit) {
    const size_t p = FindStartCode(data, size, pos);
    if (p >= size) break;
    ++count;
    pos = p + kStartCodePrefixSize;
  }
  return count;
}

}  // namespace ps
