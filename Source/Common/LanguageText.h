#pragma once
// What the language files and the program agree on: the 7-byte key that
// scrambles texts (UTF-16LE bytes XORed with it cyclically, then Base64)
// and the normalisation of text keys. Shared by the program's unscrambler
// and the tool that writes the files.
#include <cstddef>
#include <cstdint>
#include <string>

namespace langtext {

constexpr uint8_t kScrambleKey[7] = {0x5A, 0xC3, 0x17, 0x8E, 0x2B, 0xF4, 0x61};

// XOR is its own inverse: the same call scrambles and unscrambles.
inline void XorScramble(uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[i] ^= kScrambleKey[i % sizeof(kScrambleKey)];
}

// A-Z to a-z, blank, '.' and ':' to '_'; nothing else changes.
inline std::wstring NormaliseKey(const std::wstring& key) {
  std::wstring out(key);
  for (wchar_t& c : out) {
    if (c >= L'A' && c <= L'Z')
      c = wchar_t(c - L'A' + L'a');
    else if (c == L' ' || c == L'.' || c == L':')
      c = L'_';
  }
  return out;
}

}  // namespace langtext
