#include "Translate.h"

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "International.h"
#include "LanguageText.h"
#include "PortUtils.h"
#include "WideText.h"

namespace {

using Callback = void (*)(void*);
// Ordered by the function's address.
std::map<Callback, void*, std::less<Callback>>& Callbacks() {
  static std::map<Callback, void*, std::less<Callback>> callbacks;
  return callbacks;
}

bool IsBase64(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'+' ||
         c == L'/' || c == L'=';
}

void PutUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::wstring MLNormaliseKey(const wchar_t* key) { return langtext::NormaliseKey(key ? key : L""); }

int W16toUTF8(const uint16_t* text, int len, char* out, int outSize, bool strict) {
  if (!out || outSize <= 0) return 2;
  out[0] = 0;
  if (!text) return 0;
  size_t n = 0;
  if (len < 0) {
    while (text[n]) ++n;
  } else {
    n = size_t(len);
  }
  std::string utf8;
  int result = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF && strict) {
      result = 3;
      break;
    }
    const size_t before = utf8.size();
    PutUtf8(utf8, c);
    if (utf8.size() + 1 > size_t(outSize)) {
      utf8.resize(before);
      result = 2;
      break;
    }
  }
  memcpy(out, utf8.c_str(), utf8.size() + 1);
  return result;
}

wchar_t* DecodeStrW(const wchar_t* scrambled, wchar_t* out) {
  if (!scrambled || !out) return nullptr;
  const size_t n = wcslen(scrambled);
  std::string ascii(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    if (!IsBase64(scrambled[i])) return nullptr;
    ascii[i] = char(scrambled[i]);
  }
  // Base64 gives at most 3 bytes per 4 characters, plus one group's slack.
  std::vector<uint8_t> bytes(n / 4 * 3 + 3);
  const int m = Base64Decode(bytes.data(), ascii.c_str(), int(n), int(bytes.size()));
  if (m < 0) return nullptr;
  langtext::XorScramble(bytes.data(), size_t(m));
  std::vector<uint16_t> units(size_t(m) / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size_t(m); i += 2) units[i / 2] = uint16_t(bytes[i] | (bytes[i + 1] << 8));
  // Up to the first zero unit, as a C text.
  std::vector<char> utf8(units.size() * 3 + 1);
  W16toUTF8(units.data(), -1, utf8.data(), int(utf8.size()), false);
  UTF8toW(utf8.data(), -1, out, int(n) + 1, 0);
  return out;
}

QString ML(const wchar_t* key, const wchar_t* defaultText) {
  if (!key) key = L"";
  const std::wstring normalised = MLNormaliseKey(key);
  const wchar_t* text = MLGetText(normalised.c_str());
  if (text && text[0]) {
    std::vector<wchar_t> plain(wcslen(text) + 1, 0);
    if (DecodeStrW(text, plain.data())) return WideToQString(plain.data());
  }
  return WideToQString(defaultText ? defaultText : key);
}

void MLRegister(void (*callback)(void*), void* data) { Callbacks()[callback] = data; }

void MLUnregister(void (*callback)(void*)) { Callbacks().erase(callback); }

void MLUpdate() {
  // A callback may unregister itself or others: walk the functions known
  // at the start and call those still registered.
  std::vector<Callback> order;
  for (const auto& entry : Callbacks()) order.push_back(entry.first);
  for (Callback callback : order) {
    const auto found = Callbacks().find(callback);
    if (found != Callbacks().end()) callback(found->second);
  }
}
