#include "ProductInfo.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "AppPath.h"
#include "Config/ConfigApi.h"
#include "PortUtils.h"
#include "Translate.h"
#include "XmlApi.h"

PRODUCT_DATA gProductData;

namespace {

// Through at most limit bytes of UTF-8, as the record keeps its texts.
QString ThroughUtf8(const wchar_t* text, int limit) {
  if (!text) return QString();
  std::vector<char> utf8(size_t(limit), '\0');
  WtoUTF8(text, -1, utf8.data(), limit, 0);
  utf8[size_t(limit) - 1] = '\0';
  return QString::fromUtf8(utf8.data());
}

QString Unscrambled(void* file, const wchar_t* key, int limit) {
  const wchar_t* scrambled = ConfigGetStrPtr(file, key);
  if (!scrambled) return QString();
  std::vector<wchar_t> plain(wcslen(scrambled) + 1, 0);
  return ThroughUtf8(DecodeStrW(scrambled, plain.data()), limit);
}

}  // namespace

int LoadProcuctInfo(const wchar_t* name) {
  std::vector<wchar_t> app(1024, 0);
  GetAppPath(app.data(), int(app.size()));
  std::wstring path(app.data());
  if (!path.empty() && path.back() == L'/') path.pop_back();
  path += L"/";
  path += name ? name : L"";
  void* file = ConfigFileInit(path.c_str(), L"Production", L"1.0", 0);
  if (!file) return 0;
  if (!ConfigGetStrPtr(file, L"ID")) {
    ConfigFileDestroy(file);  // closed on every path
    return 0;
  }
  PRODUCT_DATA& d = gProductData;
  d.ID = Unscrambled(file, L"ID", 1024);
  const struct {
    const wchar_t* key;
    QString* field;
  } texts[] = {{L"CompanyName", &d.CompanyName},     {L"Name", &d.Name},
               {L"FullName", &d.FullName},           {L"Sales", &d.Sales},
               {L"Formats", &d.Formats},             {L"Links/HomePage", &d.HomePage},
               {L"Links/ProductPage", &d.ProductPage}, {L"Links/OrderPage", &d.OrderPage},
               {L"Links/SupportPage", &d.SupportPage}, {L"Links/SurveyPage", &d.SurveyPage},
               {L"Links/ServiceMail", &d.ServiceMail}};
  for (const auto& t : texts) *t.field = Unscrambled(file, t.key, 512);
  d.HelpPage = ThroughUtf8(ConfigGetStrPtr(file, L"Links/HelpPage"), 512);
  d.MainProduct = d.NoCss = d.Agent = 0;
  ConfigGetUint(file, L"NoCss", &d.NoCss);
  ConfigGetUint(file, L"Agent", &d.Agent);
  ConfigGetUint(file, L"MainProduct", &d.MainProduct);
  ConfigFileDestroy(file);
  return 1;
}

int GetProductVersion(const char* executablePath, char* out) {
  std::vector<wchar_t> wide(512, 0);
  if (executablePath) UTF8toW(executablePath, -1, wide.data(), int(wide.size()), 0);
  wide.back() = 0;
  std::wstring path(wide.data());
  // Info.plist lies beside the executable: one cut, not two.
  const size_t slash = path.rfind(L'/');
  if (slash != std::wstring::npos) path.resize(slash);
  path += L"/Info.plist";

  void* reader = XMLParserCreate();
  if (!reader) return 0;
  int found = 0;
  if (XMLLoad(reader, path.c_str())) {
    void** plist = XMLGetNode(reader, nullptr, L"plist", 0);
    void** dict = plist ? XMLGetNode(reader, plist, L"dict", 0) : nullptr;
    if (dict) {
      std::vector<void**> children;
      XMLGetNamedNodes(reader, dict, L"*", children);
      const int count = XMLGetNamedNodeCount(reader, dict, L"key");
      int keyIndex = 0;
      for (size_t c = 0; c < children.size() && keyIndex < count; ++c) {
        wchar_t name[64] = {0};
        XMLGetNodeName(reader, children[c], name, 64);
        if (wcscmp(name, L"key") != 0) continue;
        ++keyIndex;
        wchar_t key[128] = {0};
        if (!XMLGetNodeValue(reader, children[c], key, 128) || wcscmp(key, L"CFBundleVersion") != 0) continue;
        if (c + 1 >= children.size()) continue;
        wchar_t valueName[64] = {0};
        XMLGetNodeName(reader, children[c + 1], valueName, 64);
        if (wcscmp(valueName, L"string") != 0) continue;
        wchar_t value[16] = {0};
        std::vector<wchar_t> whole(4096, 0);
        // The value element's own text, of which 15 characters are kept.
        if (XMLGetNodeValue(reader, children[c + 1], whole.data(), int(whole.size()))) {
          wcsncpy(value, whole.data(), 15);
          value[15] = 0;
          char utf8[64] = {0};
          WtoUTF8(value, -1, utf8, int(sizeof(utf8)), 0);
          strncpy(out, utf8, 15);
          out[15] = '\0';
          found = 1;
        }
      }
      for (void** child : children) XMLParserReleaseNode(reader, &child);
      XMLParserReleaseNode(reader, &dict);
    }
    if (plist) XMLParserReleaseNode(reader, &plist);
  }
  XMLParserRelease(reader);
  return found;
}
