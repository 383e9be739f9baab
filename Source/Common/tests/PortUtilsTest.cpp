/*
 * Tests the text helpers: wide-to-UTF-8 conversion and back, Base64 encoding and bounded decoding,
 * in-place pattern replacement, case changes and four-character codes. Table tests fill the output
 * with a canary value past the allowed size, so any write beyond it fails the canary check. In the
 * conversion tables, 0 means success, 1 means input that ends inside a sequence, 2 means output
 * cut short and 3 means illegal input. A result of 3 can still come with the rest of the text
 * converted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PortTypes.h"
#include "PortUtils.h"

namespace {

// Code points are held as uint32_t so rows can hold values above 0xFFFF; they are narrowed to
// wchar_t just before the call.
struct WideToUtf8Case {
  const char* name;
  std::vector<uint32_t> input;  // no terminator unless given
  int len;                      // -1 includes the terminator
  int outSize;
  unsigned strict;
  int result;
  std::vector<uint8_t> output;  // bytes up to and including the terminator
};

TEST(WtoUTF8, ConversionTable) {
  // A character that does not fit is dropped whole, and the terminator takes priority over text.
  // With outSize 3, 'a' takes one byte and U+20AC would need three more, so only 'a' and the
  // terminator are written and the result is 2.
  const std::vector<WideToUtf8Case> cases = {
      {"e acute whole", {0xE9, 0}, -1, 8, 1, 0, {0xC3, 0xA9, 0}},
      {"cut output stays terminated", {0xE9, 0}, -1, 2, 1, 2, {0}},
      {"exact fit without terminator is cut", {'a', 'b'}, 2, 2, 1, 2, {'a', 0}},
      {"three-byte char cut whole", {'a', 0x20AC, 0}, -1, 3, 1, 2, {'a', 0}},
      {"four-byte char", {0x1F600, 0}, -1, 8, 1, 0, {0xF0, 0x9F, 0x98, 0x80, 0}},
      {"above U+10FFFF replaced, rest converted", {'x', 0x110000, 'y', 0}, -1, 16, 1, 3,
       {'x', 0xEF, 0xBF, 0xBD, 'y', 0}},
      {"strict stops at a surrogate", {'a', 0xD800, 'b', 0}, -1, 16, 1, 3, {'a', 0}},
      {"lenient writes a surrogate as three bytes", {0xD800, 0}, -1, 16, 0, 0, {0xED, 0xA0, 0x80, 0}},
      {"explicit length is terminated when there is room", {'h', 'i'}, 2, 8, 1, 0, {'h', 'i', 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<wchar_t> in(c.input.begin(), c.input.end());
    // Four 0x7F canary bytes follow outSize; the loop below checks that each one survives.
    std::vector<char> out(size_t(c.outSize) + 4, char(0x7F));  // canary after outSize
    EXPECT_EQ(WtoUTF8(in.data(), c.len, out.data(), c.outSize, c.strict), c.result);
    // The expected bytes must fit within outSize, because the canary check starts right after it.
    ASSERT_LE(c.output.size(), size_t(c.outSize));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(c.output.size())), c.output);
    for (size_t i = size_t(c.outSize); i < out.size(); ++i) EXPECT_EQ(out[i], char(0x7F));
  }
}

// A null input returns the illegal-input result, 3, and leaves even the first output byte
// untouched.
TEST(WtoUTF8, NullTextIsIllegalAndWritesNothing) {
  char out[4] = {'z', 'z', 'z', 'z'};
  EXPECT_EQ(WtoUTF8(nullptr, -1, out, 4, 1), 3);
  EXPECT_EQ(out[0], 'z');
}

struct Utf8ToWideCase {
  const char* name;
  std::vector<uint8_t> input;
  int outSize;
  unsigned strict;
  int result;
  std::vector<uint32_t> output;
};

TEST(UTF8toW, ConversionTable) {
  // An encoded surrogate is replaced by U+FFFD and counts as success in lenient mode, while the
  // overlong E0 80 80 stays illegal in both modes. F4 90 would encode a value above U+10FFFF.
  const std::vector<Utf8ToWideCase> cases = {
      {"encoded surrogate strict", {0xED, 0xA0, 0x80}, 8, 1, 3, {0}},
      {"encoded surrogate lenient", {0xED, 0xA0, 0x80}, 8, 0, 0, {0xFFFD, 0}},
      {"overlong E0 80 80 strict", {0xE0, 0x80, 0x80}, 8, 1, 3, {0}},
      {"overlong E0 80 80 lenient", {0xE0, 0x80, 0x80}, 8, 0, 3, {0}},
      {"lone C3", {0xC3}, 8, 1, 1, {0}},
      {"lone C3 after text", {'o', 'k', 0xC3}, 8, 1, 1, {'o', 'k', 0}},
      {"bad trailing byte", {0xC3, 0x41}, 8, 1, 3, {0}},
      {"C0 lead is illegal", {0xC0, 0x80}, 8, 1, 3, {0}},
      {"F5 lead is illegal", {0xF5, 0x80, 0x80, 0x80}, 8, 1, 3, {0}},
      {"F4 above 8F is illegal", {0xF4, 0x90, 0x80, 0x80}, 8, 1, 3, {0}},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, 8, 1, 0, {0x1F600, 0}},
      {"cut output terminated", {'a', 'b', 'c'}, 2, 1, 2, {'a', 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two 0x7777 canaries follow outSize; the check looks at the first of them.
    std::vector<wchar_t> out(size_t(c.outSize) + 2, wchar_t(0x7777));
    std::string in(c.input.begin(), c.input.end());
    EXPECT_EQ(UTF8toW(in.data(), int(in.size()), out.data(), c.outSize, c.strict), c.result);
    std::vector<uint32_t> got(out.begin(), out.begin() + long(c.output.size()));
    EXPECT_EQ(got, c.output);
    EXPECT_EQ(out[size_t(c.outSize)], wchar_t(0x7777));
  }
}

TEST(UTF8toW, RoundTripOfMixedText) {
  const wchar_t* text = L"Gr\u00fc\u00dfe \u4e16\u754c \U0001F3AC";
  char utf8[64];
  // Strict mode is used in both directions with length -1, so the terminator crosses too. The text
  // mixes two-, three- and four-byte UTF-8 sequences.
  ASSERT_EQ(WtoUTF8(text, -1, utf8, sizeof(utf8), 1), 0);
  wchar_t back[32];
  ASSERT_EQ(UTF8toW(utf8, -1, back, 32, 1), 0);
  EXPECT_STREQ(back, text);
}

TEST(Base64, EncodeTable) {
  struct Case {
    std::string in, out;
  };
  // Each encoded length is a multiple of four: one leftover byte gives two characters plus "==",
  // and two give three plus "=". The returned count excludes the terminator that std::string(out)
  // relies on.
  for (const Case& c : std::vector<Case>{{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""},
                                          {"hello world", "aGVsbG8gd29ybGQ="}}) {
    char out[64];
    EXPECT_EQ(Base64Encode(out, reinterpret_cast<const unsigned char*>(c.in.data()), int(c.in.size())),
              int(c.out.size()));
    EXPECT_EQ(std::string(out), c.out);
  }
}

TEST(Base64, DecodeTable) {
  struct Case {
    const char* in;
    int len;
    int result;
    std::vector<uint8_t> bytes;
  };
  // Results count three bytes per group of four characters, less one for each "=": "YWJjYQ=="
  // gives 3 + 1 = 4. Unpadded "YQ" counts as a full group of three.
  const std::vector<Case> cases = {
      {"YQ==", -1, 1, {'a'}},
      {"YWI=", -1, 2, {'a', 'b'}},
      {"YWJj", -1, 3, {'a', 'b', 'c'}},
      {"YQ", -1, 3, {'a', 0, 0}},  // unpadded input is decoded leniently
      {"", -1, 0, {}},
      {"YWJjYQ==", -1, 4, {'a', 'b', 'c', 'a'}},
      {"YWJjYWJj", 4, 3, {'a', 'b', 'c'}},  // the given length wins
      {"!!!!", -1, 3, {0, 0, 0}},           // characters outside the alphabet count as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    unsigned char out[16] = {0};
    // The 16-byte output and its size as the limit are enough for every row.
    ASSERT_EQ(Base64Decode(out, c.in, c.len, sizeof(out)), c.result);
    EXPECT_EQ(std::vector<uint8_t>(out, out + c.result), c.bytes);
  }
}

TEST(Base64, BoundedDecodeRefusesToOverrun) {
  unsigned char buf[8];
  memset(buf, 0xAA, sizeof(buf));
  // 8 characters decode to 6 bytes; give room for 5.
  EXPECT_EQ(Base64Decode(buf, "YWJjZGVm", -1, 5), -1);
  // When the decode is refused, not even the first five bytes are written.
  for (unsigned char b : buf) EXPECT_EQ(b, 0xAA);
  EXPECT_EQ(Base64Decode(buf, "YWJjZGVm", -1, 6), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "abcdef");
  // A limit equal to the decoded size succeeds, and the byte right after the output is left alone.
  EXPECT_EQ(buf[6], 0xAA);
}

TEST(Base64, RoundTripOfAllByteValues) {
  std::vector<unsigned char> in(256);
  for (int i = 0; i < 256; ++i) in[size_t(i)] = uint8_t(i);
  // 1 and 256 leave one byte over in the last group, 2 and 254 leave two, and 3 and 255 leave
  // none, which covers both padding forms and the unpadded one.
  for (int len : {1, 2, 3, 254, 255, 256}) {
    // Twice the length plus 8 covers four characters per three bytes and the terminator.
    std::vector<char> text(size_t(len) * 2 + 8);
    const int n = Base64Encode(text.data(), in.data(), len);
    std::vector<unsigned char> out(static_cast<size_t>(len), 0);
    ASSERT_EQ(Base64Decode(out.data(), text.data(), n, len), len);
    EXPECT_EQ(0, memcmp(out.data(), in.data(), size_t(len)));
  }
}

TEST(ReplaceStr, Table) {
  struct Case {
    std::string text, pattern;
    char repl;
    std::string out;
    int count;
  };
  // Matches do not overlap, and the scan continues after each replacement. In "%2%20" the leading
  // "%2" is no match, and the "%20" after it becomes '+'. An empty pattern replaces nothing and
  // returns 0.
  for (const Case& c : std::vector<Case>{{"a%20b%20", "%20", ' ', "a b ", 2},
                                          {"%20%20", "%20", '_', "__", 2},
                                          {"abc", "x", '-', "abc", 0},
                                          {"abc", "", '-', "abc", 0},
                                          {"%2%20", "%20", '+', "%2+", 1}}) {
    std::vector<char> buf(c.text.begin(), c.text.end());
    buf.push_back(0);
    EXPECT_EQ(replace_str_2_char(buf.data(), c.pattern.c_str(), c.repl), c.count);
    EXPECT_EQ(std::string(buf.data()), c.out);
  }
  wchar_t w[] = L"My%20Tool%20";
  EXPECT_EQ(replace_str_2_charW(w, L"%20", L' '), 2);
  EXPECT_STREQ(w, L"My Tool ");
}

// These case functions leave index 0 unchanged: "MP4" lowers to "Mp4" and "abc" uppers to "aBC". A
// name starting with '.' therefore has the rest converted in full.
TEST(CaseChange, FirstCharacterIsLeftAlone) {
  char a[] = ".MP4";
  strlwr(a);
  EXPECT_STREQ(a, ".mp4");
  char b[] = "MP4";
  strlwr(b);
  EXPECT_STREQ(b, "Mp4");
  char c[] = "abc";
  strupr(c);
  EXPECT_STREQ(c, "aBC");
  wchar_t d[] = L"\u00C9TAT";
  wcslwr(d);
  EXPECT_STREQ(d, L"\u00C9tat");
  wchar_t e[] = L"xyz";
  wcsupr(e);
  EXPECT_STREQ(e, L"xYZ");
  char empty[] = "";
  // Here index 0 is already the terminator; no result is checked.
  strlwr(empty);
}

TEST(FourCC, TextIsMemoryOrderWithoutTerminator) {
  // 'M' (0x4D) lands in the lowest byte and ' ' (0x20) in the highest, which is the characters'
  // memory order read as a little-endian word.
  EXPECT_EQ(FourCC("MPG "), 0x2047504Du);
  char buf[6] = {0, 0, 0, 0, 'X', 0};
  // FourCCToString returns its buffer and writes four characters with no terminator, so buf[4]
  // keeps 'X'.
  EXPECT_EQ(FourCCToString(FourCC("AC3 "), buf), buf);
  EXPECT_EQ(std::string(buf), "AC3 X");
}

}  // namespace
