#pragma once
// Small helpers of the configuration tests.
#include <clocale>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace cfgtest {

inline std::wstring W(const std::string& s) {
  std::wstring out;
  for (unsigned char c : s) out.push_back(wchar_t(c));
  return out;
}

// A UTF-16LE file (with its byte-order mark) as wide text.
inline std::wstring ReadUtf16(const std::string& path) {
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  std::wstring out;
  size_t i = (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) ? 2 : 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t u = bytes[i] | (bytes[i + 1] << 8);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    out.push_back(wchar_t(u));
  }
  return out;
}

// Switches LC_NUMERIC for a test's lifetime; Ok() is false when the locale
// is not installed.
class NumericLocale {
 public:
  explicit NumericLocale(const char* name) {
    const char* old = setlocale(LC_NUMERIC, nullptr);
    saved_ = old ? old : "C";
    ok_ = setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~NumericLocale() { setlocale(LC_NUMERIC, saved_.c_str()); }
  bool Ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

}  // namespace cfgtest
