/*
 * Turns dotted or slashed keys into a folder path and a leaf name, and hands them to the XMLConfig
 * tree that the store owns. Reads return the node's text, and the numeric reads convert it with
 * the CLocale locale. Numeric writes format with std::to_chars, which does not depend on the
 * process locale, and then go through SetConfigStr. Flush reuses the file name, root name and
 * version kept at construction to write the tree back.
 */
#include "ConfigFile.h"

#include <charconv>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "CLocale.h"
#include "Xml/XmlText.h"

namespace {

constexpr size_t kNumberChars = 255;  // the text of a number, terminator included

// Widens byte by byte, which is exact for the ASCII text that to_chars writes.
std::wstring Widen(const char* begin, const char* end) { return std::wstring(begin, end); }

// The value as UTF-8 for the C library's number readers.
std::string Narrow(const wchar_t* text) {
  std::string out;
  // Any character above 0x7F becomes '?', so number reading stops there.
  for (const wchar_t* p = text; *p; ++p) out.push_back(uint32_t(*p) < 0x80 ? char(*p) : '?');
  return out;
}

}  // namespace

bool SplitConfigKey(const wchar_t* key, std::wstring& folder, std::wstring& leaf) {
  if (!key) return false;
  const std::wstring k(key);
  // A dot wins over a slash: "a/b.c" splits at the dot into folder "a/b" and leaf "c", while
  // "/System/Display" splits at its last slash into "/System" and "Display". "A.B.C" gives folder
  // "A/B", and a key with neither gives an empty folder.
  size_t split = k.rfind(L'.');
  if (split == std::wstring::npos) split = k.rfind(L'/');
  if (split == std::wstring::npos) {
    folder.clear();
    leaf = k;
    return true;
  }
  folder = k.substr(0, split);
  if (folder.size() > kConfigFolderChars) return false;
  for (wchar_t& c : folder) {
    if (c == L'.') c = L'/';
  }
  leaf = k.substr(split + 1);
  return true;
}

ConfigFile::ConfigFile(const wchar_t* file, const wchar_t* root, const wchar_t* version, unsigned long)
    : m_pConfig(new XMLConfig) {
  if (file) m_fileName = file;
  // A version is kept only when a root name is given, and the flags are not used.
  if (root) {
    m_rootName.reset(new std::wstring(root));
    if (version) m_version.reset(new std::wstring(version));
  }
  if (file) m_pConfig->Load(file, root);
}

ConfigFile::~ConfigFile() = default;

const wchar_t* ConfigFile::GetConfigStrPtr(const wchar_t* key) const {
  std::wstring folder, leaf;
  if (!SplitConfigKey(key, folder, leaf)) return nullptr;
  return m_pConfig->GetValue(folder.c_str(), leaf.c_str());
}

bool ConfigFile::GetConfigStr(const wchar_t* key, std::wstring& text) const {
  const wchar_t* value = GetConfigStrPtr(key);
  if (!value) return false;
  text = value;
  return true;
}

// A present key always yields true and what the leading digits give, as
// atoi, strtoul and atof would read them in the C locale.
bool ConfigFile::GetConfigInt(const wchar_t* key, int* value) const {
  const wchar_t* text = GetConfigStrPtr(key);
  if (!text) return false;
  // value may be null to test only that the key exists; the long result is narrowed to int.
  if (value) *value = int(strtol_l(Narrow(text).c_str(), nullptr, 10, CLocale()));
  return true;
}

bool ConfigFile::GetConfigUint(const wchar_t* key, unsigned* value) const {
  const wchar_t* text = GetConfigStrPtr(key);
  if (!text) return false;
  if (value) *value = unsigned(strtoul_l(Narrow(text).c_str(), nullptr, 10, CLocale()));
  return true;
}

bool ConfigFile::GetConfigDbl(const wchar_t* key, double* value) const {
  const wchar_t* text = GetConfigStrPtr(key);
  if (!text) return false;
  if (value) *value = strtod_l(Narrow(text).c_str(), nullptr, CLocale());
  return true;
}

int ConfigFile::SetConfigStr(const wchar_t* key, const wchar_t* value) {
  std::wstring folder, leaf;
  if (!value || !SplitConfigKey(key, folder, leaf)) return 0;
  // the root element is the store itself, not a setting
  if (folder.empty() && leaf.empty()) return 0;
  return m_pConfig->SetValue(folder.c_str(), leaf.c_str(), value);
}

int ConfigFile::SetConfigInt(const wchar_t* key, int value) {
  // 16 bytes hold the longest int text, "-2147483648" at 11 characters. to_chars writes no
  // terminator, so r.ptr marks the end.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof(buf), value);
  return SetConfigStr(key, Widen(buf, r.ptr).c_str());
}

int ConfigFile::SetConfigUint(const wchar_t* key, unsigned value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof(buf), value);
  return SetConfigStr(key, Widen(buf, r.ptr).c_str());
}

int ConfigFile::SetConfigDbl(const wchar_t* key, double value) {
  // "%f": six decimals, whatever the process locale
  char buf[kNumberChars - 1];
  const auto r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 6);
  // For example, 1e300 needs 301 digits plus ".000000", which is 308 characters, more than the
  // 254-byte buffer.
  if (r.ec != std::errc()) return 0;  // does not fit: refused, never cut
  return SetConfigStr(key, Widen(buf, r.ptr).c_str());
}

const wchar_t* ConfigFile::GetAttribute(const wchar_t* key, const wchar_t* attribute) {
  std::wstring folder, leaf;
  if (!SplitConfigKey(key, folder, leaf)) return nullptr;
  return m_pConfig->GetAttribute(folder.c_str(), leaf.c_str(), attribute);
}

int ConfigFile::SetAttribute(const wchar_t* key, const wchar_t* attribute, const wchar_t* value) {
  std::wstring folder, leaf;
  if (!SplitConfigKey(key, folder, leaf)) return 0;
  return m_pConfig->SetAttribute(folder.c_str(), leaf.c_str(), attribute, value);
}

bool ConfigFile::Flush() {
  if (m_fileName.empty()) return false;
  // Company and name are never passed from here, and only a result of exactly 1 from Save counts
  // as success.
  return m_pConfig->Save(m_fileName.c_str(), m_rootName ? m_rootName->c_str() : nullptr,
                         m_version ? m_version->c_str() : nullptr, nullptr, nullptr) == 1;
}
