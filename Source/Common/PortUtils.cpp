/*
 * Converts text between UTF-32 wchar_t and UTF-8, encodes and decodes Base64, and provides the
 * in-place string helpers of the porting layer. The converters advance the source and destination
 * pointers by reference and stop at the first problem they cannot replace. That lets the wide and
 * narrow wrappers see how far the output got and end a cut result on a character boundary. Strict
 * mode refuses surrogates, and lenient UTF-8 decoding turns them into U+FFFD. A code point above
 * U+10FFFF becomes U+FFFD and the result becomes sourceIllegal, while conversion goes on.
 */
#include "PortUtils.h"

#include <cstring>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kMaxLegal = 0x10FFFF;

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The converters report how far they got, so the wrappers can terminate a
// cut output on a character boundary.
int Utf32ToUtf8(const uint32_t*& src, const uint32_t* srcEnd, uint8_t*& dst, uint8_t* dstEnd,
                ConversionFlags flags) {
  int result = conversionOK;
  while (src < srcEnd) {
    uint32_t ch = *src;
    // Strict mode stops before writing anything for a surrogate, and src still points at it.
    if (flags == strictConversion && IsSurrogate(ch)) return sourceIllegal;
    int bytes;
    if (ch < 0x80) {
      bytes = 1;
    } else if (ch < 0x800) {
      bytes = 2;
    } else if (ch < 0x10000) {
      bytes = 3;
    } else if (ch <= kMaxLegal) {
      bytes = 4;
    } else {
      // An out-of-range value is written as U+FFFD (three bytes) and conversion goes on, but the
      // call reports sourceIllegal at the end.
      ch = kReplacement;
      bytes = 3;
      result = sourceIllegal;
    }
    // A character that does not fit whole is not started, so dst always ends on a character
    // boundary.
    if (dstEnd - dst < bytes) return targetExhausted;
    // Continuation bytes are filled from the last one backwards, six bits each, and what is left
    // of ch then fits the lead byte: U+20AC gives E2 82 AC.
    switch (bytes) {
      case 4:
        dst[3] = uint8_t(0x80 | (ch & 0x3F));
        ch >>= 6;
        [[fallthrough]];
      case 3:
        dst[2] = uint8_t(0x80 | (ch & 0x3F));
        ch >>= 6;
        [[fallthrough]];
      case 2:
        dst[1] = uint8_t(0x80 | (ch & 0x3F));
        ch >>= 6;
        [[fallthrough]];
      default:
        break;
    }
    static const uint8_t kLead[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    dst[0] = uint8_t(ch | kLead[bytes]);
    dst += bytes;
    ++src;
  }
  return result;
}

int TrailingBytes(uint8_t lead) {
  // The count comes from the lead byte alone; a stray continuation byte (0x80-0xBF) counts as 0
  // and is caught by IsLegalUtf8.
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

bool IsLegalUtf8(const uint8_t* s, int length) {
  // Five- and six-byte forms are never legal.
  if (length > 4) return false;
  const uint8_t lead = s[0];
  for (int i = 1; i < length; ++i)
    if (s[i] < 0x80 || s[i] > 0xBF) return false;
  if (length >= 2) {
    // These limits on the second byte refuse overlong three- and four-byte forms and anything
    // above U+10FFFF (F4 90 and up).
    if (lead == 0xE0 && s[1] < 0xA0) return false;
    if (lead == 0xF0 && s[1] < 0x90) return false;
    if (lead == 0xF4 && s[1] > 0x8F) return false;
  }
  // C0 and C1 could only start overlong two-byte forms; a bare continuation byte also fails here.
  if (lead >= 0x80 && lead < 0xC2) return false;
  if (lead > 0xF4) return false;
  return true;
}

int Utf8ToUtf32(const uint8_t*& src, const uint8_t* srcEnd, uint32_t*& dst, uint32_t* dstEnd,
                ConversionFlags flags) {
  int result = conversionOK;
  while (src < srcEnd) {
    const int extra = TrailingBytes(*src);
    // A sequence cut off by srcEnd stops the conversion with src left at its lead byte.
    if (extra >= srcEnd - src) return sourceExhausted;
    if (!IsLegalUtf8(src, extra + 1)) return sourceIllegal;
    if (dst >= dstEnd) return targetExhausted;
    // The lead byte keeps 6 - extra payload bits: E2 & 0x0F = 2 for a three-byte form.
    uint32_t ch = extra == 0 ? src[0] : uint32_t(src[0] & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) ch = (ch << 6) | (src[i] & 0x3F);
    if (ch > kMaxLegal) {
      ch = kReplacement;
      result = sourceIllegal;
    } else if (IsSurrogate(ch)) {
      if (flags == strictConversion) return sourceIllegal;
      ch = kReplacement;
    }
    *dst++ = ch;
    src += extra + 1;
  }
  return result;
}

ConversionFlags FlagsFor(unsigned strict) { return strict ? strictConversion : lenientConversion; }

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;  // anything else, "=" included, counts as 0
}

template <typename Char>
int ReplaceAll(Char* text, const Char* pattern, Char replacement) {
  // An empty pattern matches nowhere, so nothing changes and 0 is returned.
  if (!text || !pattern || !pattern[0]) return 0;
  size_t patLen = 0;
  while (pattern[patLen]) ++patLen;
  int count = 0;
  Char* out = text;
  const Char* in = text;
  // Writes through out while reading through in. Each match shrinks the text by patLen - 1
  // characters, so out never passes in and the text is rewritten in place: "ab" replaced by '-' in
  // "aabab" gives "a--" and 2.
  while (*in) {
    size_t i = 0;
    while (i < patLen && in[i] == pattern[i]) ++i;
    if (i == patLen) {
      *out++ = replacement;
      in += patLen;
      ++count;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
  return count;
}

template <typename Char>
void ChangeCase(Char* text, Char from, Char to) {
  if (!text || !text[0]) return;
  // The loop starts at text + 1, so the first character keeps its case: strlwr on "ABC" gives
  // "Abc".
  for (Char* p = text + 1; *p; ++p)
    if (*p >= from && *p <= Char(from + 25)) *p = Char(*p - from + to);
}

}  // namespace

int ConvertUTF32toUTF8(const uint32_t* src, const uint32_t* srcEnd, uint8_t* dst, uint8_t* dstEnd,
                       ConversionFlags flags) {
  return Utf32ToUtf8(src, srcEnd, dst, dstEnd, flags);
}

int ConvertUTF8toUTF32(const uint8_t* src, const uint8_t* srcEnd, uint32_t* dst, uint32_t* dstEnd,
                       ConversionFlags flags) {
  return Utf8ToUtf32(src, srcEnd, dst, dstEnd, flags);
}

int WtoUTF8(const wchar_t* text, int len, char* out, int outSize, unsigned strict) {
  if (!text) return sourceIllegal;
  if (!out || outSize <= 0) return targetExhausted;
  // A negative len converts up to and including the terminator; a given len converts exactly that
  // many units, terminator or not.
  const size_t count = len < 0 ? wcslen(text) + 1 : size_t(len);
  static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wchar_t is UTF-32 here");
  const uint32_t* src = reinterpret_cast<const uint32_t*>(text);
  uint8_t* const begin = reinterpret_cast<uint8_t*>(out);
  uint8_t* dst = begin;
  int result = Utf32ToUtf8(src, src + count, dst, begin + outSize, FlagsFor(strict));
  // When the input's terminator was copied, the output is already terminated.
  if (dst > begin && dst[-1] == 0) return result;  // the input's own terminator
  // With outSize 3, "aé€" fills 'a' and C3 A9, then backs up to index 1 and leaves "a".
  if (dst == begin + outSize) {
    // No room for a terminator: drop the last whole character.
    do {
      --dst;
    } while (dst > begin && (*dst & 0xC0) == 0x80);
    if (result == conversionOK) result = targetExhausted;
  }
  *dst = 0;
  return result;
}

int UTF8toW(const char* text, int len, wchar_t* out, int outSize, unsigned strict) {
  if (!text) return sourceIllegal;
  if (!out || outSize <= 0) return targetExhausted;
  const size_t count = len < 0 ? strlen(text) + 1 : size_t(len);
  const uint8_t* src = reinterpret_cast<const uint8_t*>(text);
  uint32_t* const begin = reinterpret_cast<uint32_t*>(out);
  uint32_t* dst = begin;
  int result = Utf8ToUtf32(src, src + count, dst, begin + outSize, FlagsFor(strict));
  if (dst > begin && dst[-1] == 0) return result;
  if (dst == begin + outSize) {
    // Wide output drops just the last unit to make room for the terminator.
    --dst;
    if (result == conversionOK) result = targetExhausted;
  }
  *dst = 0;
  return result;
}

int Base64Encode(char* out, const unsigned char* in, int len) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int n = 0;
  int i = 0;
  // Each whole 3-byte group gives 4 characters, and 1 or 2 leftover bytes are padded with '=': len
  // 4 gives 8 characters, so out needs 4*ceil(len/3)+1.
  for (; i + 2 < len; i += 3) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    out[n++] = kAlphabet[(v >> 18) & 63];
    out[n++] = kAlphabet[(v >> 12) & 63];
    out[n++] = kAlphabet[(v >> 6) & 63];
    out[n++] = kAlphabet[v & 63];
  }
  const int rest = len - i;
  if (rest > 0) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (rest > 1 ? uint32_t(in[i + 1]) << 8 : 0);
    out[n++] = kAlphabet[(v >> 18) & 63];
    out[n++] = kAlphabet[(v >> 12) & 63];
    out[n++] = rest > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out[n++] = '=';
  }
  out[n] = 0;
  return n;
}

int Base64Decode(unsigned char* out, const char* in, int len, int outSize) {
  if (!in || outSize < 0) return -1;
  const size_t textLen = strlen(in);
  // len is capped at the text's own length, so decoding never reads past its terminator.
  const size_t n = len < 0 ? textLen : (size_t(len) < textLen ? size_t(len) : textLen);
  if (n == 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(in);
  const size_t lastStart = (n - 1) / 4 * 4;  // the last group holds 1..4 characters
  // Positions past n read as 'A', which is 0, so a last group of fewer than four characters
  // decodes as if it were filled with zeros.
  auto at = [&](size_t i) -> unsigned char { return i < n ? s[i] : 'A'; };

  // The size first, so that a refused decode writes nothing.
  size_t total = lastStart / 4 * 3 + 1;
  if (at(lastStart + 2) != '=') {
    ++total;
    if (at(lastStart + 3) != '=') ++total;
  }
  // A null out or a too small outSize refuses the decode with -1 before any byte is written.
  if (!out || total > size_t(outSize)) return -1;

  size_t w = 0;
  for (size_t i = 0; i < lastStart; i += 4) {
    const uint32_t v = (Base64Value(s[i]) << 18) | (Base64Value(s[i + 1]) << 12) |
                       (Base64Value(s[i + 2]) << 6) | Base64Value(s[i + 3]);
    out[w++] = uint8_t(v >> 16);
    out[w++] = uint8_t(v >> 8);
    out[w++] = uint8_t(v);
  }
  const uint32_t v = (Base64Value(at(lastStart)) << 18) | (Base64Value(at(lastStart + 1)) << 12) |
                     (Base64Value(at(lastStart + 2)) << 6) | Base64Value(at(lastStart + 3));
  out[w++] = uint8_t(v >> 16);
  if (w < total) out[w++] = uint8_t(v >> 8);
  if (w < total) out[w++] = uint8_t(v);
  return int(w);
}

int replace_str_2_char(char* text, const char* pattern, char replacement) {
  return ReplaceAll(text, pattern, replacement);
}

int replace_str_2_charW(wchar_t* text, const wchar_t* pattern, wchar_t replacement) {
  return ReplaceAll(text, pattern, replacement);
}

char* FourCCToString(uint32_t fourcc, char* out) {
  // Copies the four bytes in the host's memory order; out must hold at least 4 chars, and no
  // terminator is added.
  memcpy(out, &fourcc, 4);
  return out;
}

FourCCTextW::FourCCTextW(uint32_t fourcc) {
  char narrow[4];
  FourCCToString(fourcc, narrow);
  // Each byte is widened as unsigned, so values above 0x7F map to U+0080-U+00FF.
  for (int i = 0; i < 4; ++i) text[i] = wchar_t(uint8_t(narrow[i]));
  text[4] = 0;
}

void strlwr(char* text) { ChangeCase<char>(text, 'A', 'a'); }
void strupr(char* text) { ChangeCase<char>(text, 'a', 'A'); }
void wcslwr(wchar_t* text) { ChangeCase<wchar_t>(text, L'A', L'a'); }
void wcsupr(wchar_t* text) { ChangeCase<wchar_t>(text, L'a', L'A'); }
