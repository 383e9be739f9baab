// The configuration loader: load a file, read every setting it holds, save
// it, load again. What was read must read the same (text beside children
// included), a setting made after the load must be saved too, and saving
// what was loaded from a saved file must give that file again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Config/ConfigApi.h"
#include "FuzzSupport.h"
#include "Xml/XMLParse.h"

namespace {

constexpr int kMaxDepth = 12;
constexpr size_t kMaxKeys = 200;

struct Setting {
  std::wstring key;
  std::vector<std::wstring> attributes;
};

std::string g_file;
std::wstring g_wideFile;

// Keys of the elements below the root, in the slashed form. Names with a
// "." cannot be asked for (the key would split there).
void CollectKeys(const XMLParse& parser, void** element, const std::wstring& path, int depth,
                 std::vector<Setting>& out) {
  if (depth > kMaxDepth) return;
  const int count = parser.GetNamedNodeCount(element, L"*");
  for (int i = 0; i < count && out.size() < kMaxKeys; ++i) {
    void** child = parser.GetNode(element, L"*", i);
    std::wstring name;
    if (!child || !parser.GetNodeName(child, name) || name.empty() ||
        name.find_first_of(L"./") != std::wstring::npos)
      continue;
    Setting setting;
    setting.key = path + L"/" + name;
    const int attributes = parser.GetAttributeCount(child);
    for (int a = 0; a < attributes; ++a) {
      std::wstring attribute, value;
      if (parser.GetAttributeValue(child, a, attribute, value)) setting.attributes.push_back(attribute);
    }
    out.push_back(setting);
    CollectKeys(parser, child, setting.key, depth + 1, out);
  }
}

struct Reading {
  std::vector<std::wstring> values;  // "\x01" for none
};

Reading Read(void* store, const std::vector<Setting>& settings) {
  Reading r;
  for (const Setting& s : settings) {
    const wchar_t* value = ConfigGetStrPtr(store, s.key.c_str());
    r.values.push_back(value ? value : L"\x01");
    int i = 0;
    unsigned u = 0;
    double d = 0;
    r.values.push_back(std::to_wstring(ConfigGetInt(store, s.key.c_str(), &i)) + L":" +
                       (ConfigGetInt(store, s.key.c_str(), &i) ? std::to_wstring(i) : L""));
    r.values.push_back(ConfigGetUint(store, s.key.c_str(), &u) ? std::to_wstring(u) : L"\x01");
    if (ConfigGetDbl(store, s.key.c_str(), &d)) (void)d;
    wchar_t buffer[64];
    ConfigGetStrEx(store, s.key.c_str(), buffer, int(sizeof(buffer) / sizeof(buffer[0])));
    for (const std::wstring& a : s.attributes) {
      const wchar_t* v = ConfigGetAttribute(store, s.key.c_str(), a.c_str());
      r.values.push_back(v ? v : L"\x01");
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mvfuzz::UseAppFolder();
  g_file = std::string(mvfuzz::WorkFolder()) + "/config.xml";
  g_wideFile.assign(g_file.begin(), g_file.end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mvfuzz::WriteFileOrDie(g_file.c_str(), data, size);
  std::vector<Setting> settings;
  {
    XMLParse parser;
    parser.Load(g_wideFile.c_str());
    if (void** root = parser.GetNode(nullptr, L"Configures", 0)) {
      settings.push_back({std::wstring(), {}});  // the root's own text
      CollectKeys(parser, root, std::wstring(), 0, settings);
    }
  }
  void* store = ConfigFileInit(g_wideFile.c_str(), L"Configures", L"1.0", 0);
  MVFUZZ_CHECK(store);
  const Reading first = Read(store, settings);
  MVFUZZ_CHECK(ConfigSetStr(store, L"/FuzzMark/Seen", L"1") == 1);
  // Whatever was loaded, the store can always be written again.
  MVFUZZ_CHECK(ConfigFlush(store) == 1);
  ConfigFileDestroy(store);

  const std::vector<uint8_t> savedBytes = mvfuzz::ReadWholeFile(g_file.c_str());
  store = ConfigFileInit(g_wideFile.c_str(), L"Configures", L"1.0", 0);
  MVFUZZ_CHECK(store);
  const Reading second = Read(store, settings);
  MVFUZZ_CHECK(first.values == second.values);
  const wchar_t* mark = ConfigGetStrPtr(store, L"FuzzMark.Seen");
  MVFUZZ_CHECK(mark && std::wstring(mark) == L"1");
  MVFUZZ_CHECK(ConfigFlush(store) == 1);
  ConfigFileDestroy(store);
  MVFUZZ_CHECK(mvfuzz::ReadWholeFile(g_file.c_str()) == savedBytes);
  return 0;
}
