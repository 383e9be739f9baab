/*
 * Reads one language file with libxml2 into a LanguageFile: it parses without network access and
 * with libxml's own error output silenced, requires a Language root with a non-empty name
 * attribute, then stores each Text child's content under its key attribute. The unique_ptr
 * deleters free the document and every libxml string, so each early return also releases them.
 */
#include "LanguageFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <vector>

#include "LogClient.h"
#include "PortUtils.h"

namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// Null gives an empty string; the buffer holds one wide character per UTF-8 byte plus the
// terminator, since no character takes less than one byte.
std::wstring Wide(const xmlChar* text) {
  if (!text) return std::wstring();
  const std::string utf8(reinterpret_cast<const char*>(text));
  std::vector<wchar_t> out(utf8.size() + 1);
  UTF8toW(utf8.c_str(), -1, out.data(), int(out.size()), 0);
  return std::wstring(out.data());
}

std::wstring Attribute(xmlNode* node, const char* name) {
  std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  return Wide(value.get());
}

bool Named(xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

void LogRefused(const std::string& path, const wchar_t* why) {
  std::vector<wchar_t> wpath(path.size() + 1);
  UTF8toW(path.c_str(), -1, wpath.data(), int(wpath.size()), 0);
  LogEx(L"International: language file %ls skipped: %ls", wpath.data(), why);
}

}  // namespace

bool ReadLanguageFile(const std::string& path, LanguageFile& language) {
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    LogRefused(path, L"not XML");
    return false;
  }
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!Named(root, "Language")) {
    LogRefused(path, L"no Language root");
    return false;
  }
  language.name = Attribute(root, "name");
  if (language.name.empty()) {
    LogRefused(path, L"no name");
    return false;
  }
  // Cleared only once the root and name pass, so a reused object keeps no texts from an earlier
  // file; a file refused for its name has already overwritten name.
  language.texts.clear();
  for (xmlNode* node = root->children; node; node = node->next) {
    if (!Named(node, "Text")) continue;
    std::unique_ptr<xmlChar, XmlFree> text(xmlNodeGetContent(node));
    // A repeated key keeps the last Text's content; a Text without a key attribute is stored under
    // the empty key.
    language.texts[Attribute(node, "key")] = Wide(text.get());
  }
  return true;
}
