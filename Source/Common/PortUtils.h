#pragma once
// Text conversion, Base64, pattern replacement, FourCC text and ASCII case
// change. Each deliverable carries its own copy.
#include <cstdint>
#include <cwchar>

enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };

enum ConversionResult {
  conversionOK = 0,
  sourceExhausted = 1,
  targetExhausted = 2,
  sourceIllegal = 3,
};

int ConvertUTF32toUTF8(const uint32_t* src, const uint32_t* srcEnd, uint8_t* dst, uint8_t* dstEnd,
                       ConversionFlags flags);
int ConvertUTF8toUTF32(const uint8_t* src, const uint8_t* srcEnd, uint32_t* dst, uint32_t* dstEnd,
                       ConversionFlags flags);

// len -1: up to and including the terminator. The output is always
// zero-terminated within outSize (outSize > 0): when it does not fit, the last
// whole characters are dropped and the result is 2 (target exhausted).
int WtoUTF8(const wchar_t* text, int len, char* out, int outSize, unsigned strict);
int UTF8toW(const char* text, int len, wchar_t* out, int outSize, unsigned strict);

// Writes 4 characters per 3 bytes plus a terminator; returns the characters.
int Base64Encode(char* out, const unsigned char* in, int len);
// len -1: the whole zero-terminated text. Returns the bytes written, or -1
// (nothing written) when the result would not fit in outSize bytes.
int Base64Decode(unsigned char* out, const char* in, int len, int outSize);

int replace_str_2_char(char* text, const char* pattern, char replacement);
int replace_str_2_charW(wchar_t* text, const wchar_t* pattern, wchar_t replacement);

// Stores the four bytes in memory order; writes no terminator.
char* FourCCToString(uint32_t fourcc, char* out);
// The same as a terminated wide text, for log lines ("%ls").
struct FourCCTextW {
  explicit FourCCTextW(uint32_t fourcc);
  wchar_t text[5];
};

// ASCII only, starting at the second character.
void strlwr(char* text);
void strupr(char* text);
void wcslwr(wchar_t* text);
void wcsupr(wchar_t* text);
