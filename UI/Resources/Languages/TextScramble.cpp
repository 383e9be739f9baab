// Writes a language file from a plain source: one "key<TAB>text" per line,
// "#" lines and blank lines skipped, "\n", "\t" and "\\" in texts. Each text
// is stored scrambled (UTF-16LE XOR the shared key, then Base64).
//
//   textscramble --name <language> --out <file.xml> [--english <source>] <source>
//   textscramble --product --out <file.sys> <source>
//
// The product data file is a configuration file (root "Production",
// version "1.0"): every text scrambled but "Links/HelpPage", the numbers
// "NoCss", "Agent" and "MainProduct" decimal.
//
// Refuses two keys that normalise alike and, with --english, a text whose
// placeholders (%s, %d, %1 ...) differ from the English text of its key.
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Config/ConfigApi.h"
#include "LanguageText.h"
#include "PortUtils.h"
#include "ReplaceFile.h"

namespace {

struct Entry {
  std::string key;  // as written, UTF-8
  std::string text;
  int line = 0;
};

std::wstring Wide(const std::string& utf8) {
  std::vector<wchar_t> out(utf8.size() + 1);
  UTF8toW(utf8.c_str(), -1, out.data(), int(out.size()), 0);
  return std::wstring(out.data());
}

std::string Utf8(const std::wstring& text) {
  std::string out(text.size() * 4 + 1, '\0');
  WtoUTF8(text.c_str(), -1, &out[0], int(out.size()), 0);
  out.resize(strlen(out.c_str()));
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ReadSource(const std::string& path, std::vector<Entry>& entries) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "textscramble: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string::npos) {
      fprintf(stderr, "textscramble: %s:%d: no key and tab\n", path.c_str(), number);
      return false;
    }
    for (size_t i = 0; i < tab; ++i) {
      if (static_cast<unsigned char>(line[i]) < 0x20) {
        fprintf(stderr, "textscramble: %s:%d: control character in key\n", path.c_str(), number);
        return false;
      }
    }
    entries.push_back({line.substr(0, tab), Unescape(line.substr(tab + 1)), number});
  }
  return true;
}

// Normalised key to entry; false for two keys that normalise alike.
bool Index(const std::string& path, const std::vector<Entry>& entries,
           std::map<std::wstring, const Entry*>& byKey) {
  for (const Entry& entry : entries) {
    const std::wstring key = langtext::NormaliseKey(Wide(entry.key));
    const auto [at, added] = byKey.emplace(key, &entry);
    if (!added) {
      fprintf(stderr, "textscramble: %s:%d: key \"%s\" normalises like \"%s\" of line %d\n", path.c_str(),
              entry.line, entry.key.c_str(), at->second->key.c_str(), at->second->line);
      return false;
    }
  }
  return true;
}

// %s, %d and numbered %1 ... in order of size; "%%" is a plain percent.
std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    const char c = text[i + 1];
    if (c == '%') {
      ++i;
    } else if (c == 's' || c == 'd') {
      found.push_back(text.substr(i, 2));
      ++i;
    } else if (c >= '0' && c <= '9') {
      size_t end = i + 1;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      found.push_back(text.substr(i, end - i));
      i = end - 1;
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string Scramble(const std::string& utf8) {
  std::vector<uint8_t> bytes;
  for (wchar_t c : Wide(utf8)) {
    uint32_t u = uint32_t(c);
    auto put = [&](uint32_t unit) {
      bytes.push_back(uint8_t(unit));
      bytes.push_back(uint8_t(unit >> 8));
    };
    if (u >= 0x10000) {
      u -= 0x10000;
      put(0xD800 | (u >> 10));
      put(0xDC00 | (u & 0x3FF));
    } else {
      put(u);
    }
  }
  langtext::XorScramble(bytes.data(), bytes.size());
  std::string out(bytes.size() / 3 * 4 + 8, '\0');
  out.resize(size_t(Base64Encode(&out[0], bytes.data(), int(bytes.size()))));
  return out;
}

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool WriteLanguage(const std::string& out, const std::string& name,
                   const std::map<std::wstring, const Entry*>& byKey) {
  xmlDoc* doc = xmlNewDoc(X("1.0"));
  xmlNode* root = xmlNewNode(nullptr, X("Language"));
  xmlDocSetRootElement(doc, root);
  xmlNewProp(root, X("name"), X(name.c_str()));
  xmlNewProp(root, X("version"), X("1.0"));
  for (const auto& [key, entry] : byKey) {
    xmlNode* text = xmlNewTextChild(root, nullptr, X("Text"), X(Scramble(entry->text).c_str()));
    xmlNewProp(text, X("key"), X(Utf8(key).c_str()));
  }
  xmlChar* memory = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
  xmlFreeDoc(doc);
  const bool ok = memory && ReplaceFileContent(out, [&](int fd) { return WriteAllBytes(fd, memory, size_t(size)); });
  xmlFree(memory);
  if (!ok) fprintf(stderr, "textscramble: cannot write %s\n", out.c_str());
  return ok;
}

}  // namespace

bool WriteProduct(const std::string& out, const std::vector<Entry>& entries) {
  std::remove(out.c_str());
  void* file = ConfigFileInit(Wide(out).c_str(), L"Production", L"1.0", 0);
  if (!file) return false;
  bool ok = true;
  for (const Entry& entry : entries) {
    const std::wstring key = Wide(entry.key);
    if (entry.key == "NoCss" || entry.key == "Agent" || entry.key == "MainProduct")
      ok = ConfigSetUint(file, key.c_str(), unsigned(std::stoul(entry.text))) && ok;
    else if (entry.key == "Links/HelpPage")
      ok = ConfigSetStr(file, key.c_str(), Wide(entry.text).c_str()) && ok;
    else
      ok = ConfigSetStr(file, key.c_str(), Wide(Scramble(entry.text)).c_str()) && ok;
  }
  ok = ConfigFlush(file) && ok;
  ConfigFileDestroy(file);
  if (!ok) fprintf(stderr, "textscramble: cannot write %s\n", out.c_str());
  return ok;
}

int main(int argc, char** argv) {
  std::string name, out, english, source;
  bool product = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--product") {
      product = true;
    } else if ((arg == "--name" || arg == "--out" || arg == "--english") && i + 1 < argc) {
      (arg == "--name" ? name : arg == "--out" ? out : english) = argv[++i];
    } else {
      source = arg;
    }
  }
  if (product && !out.empty() && !source.empty()) {
    std::vector<Entry> entries;
    return ReadSource(source, entries) && WriteProduct(out, entries) ? 0 : 1;
  }
  if (name.empty() || out.empty() || source.empty()) {
    fprintf(stderr, "usage: textscramble --name <language> --out <file.xml> [--english <source>] <source>\n");
    return 2;
  }
  std::vector<Entry> entries;
  std::map<std::wstring, const Entry*> byKey;
  if (!ReadSource(source, entries) || !Index(source, entries, byKey)) return 1;
  if (!english.empty()) {
    std::vector<Entry> englishEntries;
    std::map<std::wstring, const Entry*> englishByKey;
    if (!ReadSource(english, englishEntries) || !Index(english, englishEntries, englishByKey)) return 1;
    for (const auto& [key, entry] : byKey) {
      const auto found = englishByKey.find(key);
      if (found == englishByKey.end()) continue;
      if (Placeholders(entry->text) != Placeholders(found->second->text)) {
        fprintf(stderr, "textscramble: %s:%d: the placeholders of \"%s\" differ from the English text\n",
                source.c_str(), entry->line, entry->key.c_str());
        return 1;
      }
    }
  }
  return WriteLanguage(out, name, byKey) ? 0 : 1;
}
