#include "XmlText.h"

#include <libxml/tree.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

#include "PortUtils.h"

namespace xmltext {

bool IsXmlChar(wchar_t c) {
  const uint32_t v = uint32_t(c);
  return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
         (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

namespace {

bool Convert(const wchar_t* text, size_t maxBytes, bool xmlChars, std::string& out) {
  out.clear();
  if (!text) return false;
  const size_t len = wcslen(text);
  for (size_t i = 0; i < len; ++i) {
    if (xmlChars ? !IsXmlChar(text[i]) : (uint32_t(text[i]) > 0x10FFFF ||
                                          (text[i] >= 0xD800 && text[i] <= 0xDFFF)))
      return false;
  }
  if (len == 0) return true;
  // at most 4 bytes per character
  const size_t cap = len * 4 + 1;
  if (cap > size_t(INT32_MAX) || len > size_t(INT32_MAX)) return false;
  std::vector<char> buf(cap);
  if (WtoUTF8(text, int(len), buf.data(), int(cap), 1) != 0) return false;
  const size_t n = strlen(buf.data());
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
  std::vector<wchar_t> buf(n + 1);  // never more characters than bytes
  UTF8toW(text, int(n), buf.data(), int(n + 1), 0);
  buf[n] = 0;
  return std::wstring(buf.data());
}

bool ToXmlName(const wchar_t* name, size_t maxBytes, std::string& out) {
  if (!ToUtf8(name, maxBytes, out) || out.empty()) return false;
  return xmlValidateName(reinterpret_cast<const xmlChar*>(out.c_str()), 0) == 0;
}

}  // namespace xmltext

namespace xmltext {

bool ToXmlNCName(const wchar_t* name, size_t maxBytes, std::string& out) {
  if (!ToUtf8(name, maxBytes, out) || out.empty()) return false;
  return xmlValidateNCName(reinterpret_cast<const xmlChar*>(out.c_str()), 0) == 0;
}

}  // namespace xmltext
