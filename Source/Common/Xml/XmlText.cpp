/*
 * Converts text between wide strings and UTF-8 for the XML layer. Each character is checked first,
 * then the UTF-8 form is checked against a byte limit. ToUtf8, PathToUtf8 and both name functions
 * share one conversion routine. The name functions also test every character against the XML name
 * tables, and only ToXmlName lets a colon through. FromUtf8 goes the other way with no checks and
 * gives empty text for null, empty or over-long input.
 */
#include "XmlText.h"


#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

#include "PortUtils.h"

namespace xmltext {

// One wide character at a time. Control characters other than tab, LF and CR are refused, as are
// the surrogate range, 0xFFFE, 0xFFFF and values above 0x10FFFF; the bell 0x07 fails here, for
// example.
bool IsXmlChar(wchar_t c) {
  const uint32_t v = uint32_t(c);
  return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
         (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

namespace {

// All characters are checked before anything is converted, so a failure leaves out empty. With
// xmlChars false, only values past 0x10FFFF and surrogate values are refused, so a path may still
// hold control characters.
bool Convert(const wchar_t* text, size_t maxBytes, bool xmlChars, std::string& out) {
  out.clear();
  if (!text) return false;
  const size_t len = wcslen(text);
  for (size_t i = 0; i < len; ++i) {
    if (xmlChars ? !IsXmlChar(text[i]) : (uint32_t(text[i]) > 0x10FFFF ||
                                          (text[i] >= 0xD800 && text[i] <= 0xDFFF)))
      return false;
  }
  // An empty text succeeds with an empty out; PathToUtf8 and the name functions then refuse it
  // through their own emptiness tests.
  if (len == 0) return true;
  // at most 4 bytes per character
  const size_t cap = len * 4 + 1;
  // The converter takes int sizes, so both the count and the buffer must fit in one; 3 characters,
  // for example, get a buffer of 13 bytes.
  if (cap > size_t(INT32_MAX) || len > size_t(INT32_MAX)) return false;
  std::vector<char> buf(cap);
  if (WtoUTF8(text, int(len), buf.data(), int(cap), 1) != 0) return false;
  // The vector starts zeroed, so strlen finds the end of the converted bytes.
  const size_t n = strlen(buf.data());
  // The limit counts bytes, not characters: 600 copies of U+00E9 are 1200 bytes, which is over
  // kLongText but within kUnlimited.
  if (n > maxBytes) return false;
  out.assign(buf.data(), n);
  return true;
}

}  // namespace

bool ToUtf8(const wchar_t* text, size_t maxBytes, std::string& out) {
  return Convert(text, maxBytes, true, out);
}

bool PathToUtf8(const wchar_t* path, std::string& out) {
  return Convert(path, kLongText, false, out) && !out.empty();
}

std::wstring FromUtf8(const char* text) {
  if (!text || !text[0]) return std::wstring();
  const size_t n = strlen(text);
  if (n >= size_t(INT32_MAX)) return std::wstring();
  // A UTF-8 byte sequence never decodes to more characters than it has bytes, so n+1 slots leave
  // room for the terminator.
  std::vector<wchar_t> buf(n + 1);  // never more characters than bytes
  UTF8toW(text, int(n), buf.data(), int(n + 1), 0);
  buf[n] = 0;
  return std::wstring(buf.data());
}

namespace {

// The name characters of XML 1.0 (fifth edition), which libxml2's parser
// reads; its xmlValidateName keeps to older, narrower tables, and a name
// the parser took in would then not be written again.
bool IsNameStart(uint32_t c) {
  return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The colons flag chooses between the QName and NCName forms. The first character must be a name
// start, so "1abc" fails; a space fails everywhere, so "a b" is refused too.
bool IsName(const wchar_t* name, bool colons) {
  if (!name || !name[0]) return false;
  for (const wchar_t* p = name; *p; ++p) {
    const uint32_t c = uint32_t(*p);
    if (c == ':' && !colons) return false;
    if (!(p == name ? IsNameStart(c) : IsNameChar(c))) return false;
  }
  return true;
}

}  // namespace

bool ToXmlName(const wchar_t* name, size_t maxBytes, std::string& out) {
  out.clear();
  return IsName(name, true) && ToUtf8(name, maxBytes, out) && !out.empty();
}

}  // namespace xmltext

namespace xmltext {

bool ToXmlNCName(const wchar_t* name, size_t maxBytes, std::string& out) {
  out.clear();
  return IsName(name, false) && ToUtf8(name, maxBytes, out) && !out.empty();
}

}  // namespace xmltext
