/*
 * Reads an XML file into a libxml2 document and answers queries through opaque handles that are
 * node pointers. Load must come first: GetNode with no parent yields the root, and each other
 * lookup walks the direct children of a handle, matching an exact name or "*" and skipping text
 * nodes. Results come back as wide strings converted from UTF-8 by xmltext, with byte limits on
 * names and values. Loading again frees the old document, so every handle taken from it becomes
 * invalid.
 */
#include "XMLParse.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>

#include "XmlText.h"

namespace {

// Size in wide characters of the thread-local buffer, terminator included.
constexpr int kValueChars = 512;

xmlDocPtr Doc(void* doc) { return static_cast<xmlDocPtr>(doc); }
xmlNodePtr Node(void** node) { return reinterpret_cast<xmlNodePtr>(node); }
void** Handle(xmlNodePtr node) { return reinterpret_cast<void**>(node); }

// A child matches its exact name, or "*" for anything that is not text.
// Text nodes never match a name: libxml2 calls them all "text", which would
// hide an element of that name behind the blanks before it.
bool Matches(xmlNodePtr child, const std::string& name, bool any) {
  if (child->type == XML_TEXT_NODE) return false;
  return any || (child->name && name == reinterpret_cast<const char*>(child->name));
}

// "*" selects any non-text child and needs no conversion; any other name is converted with the
// kLongText limit.
bool NameArgument(const wchar_t* name, std::string& utf8, bool& any) {
  any = name && wcscmp(name, L"*") == 0;
  if (any) return true;
  return xmltext::ToUtf8(name, xmltext::kLongText, utf8);
}

// Content as libxml2 joins it; false when there is none.
bool Content(xmlNodePtr node, std::wstring& text) {
  // xmlNodeGetContent joins the text of the node and all its descendants; empty content reports
  // false and leaves text untouched.
  xmlChar* content = xmlNodeGetContent(node);
  if (!content) return false;
  const bool some = content[0] != 0;
  if (some) text = xmltext::FromUtf8(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return some;
}

}  // namespace

XMLParse::XMLParse() { xmlInitParser(); }

XMLParse::~XMLParse() {
  if (m_doc) xmlFreeDoc(Doc(m_doc));
}

int XMLParse::Load(const wchar_t* path) {
  // The previous document is freed first, so its handles are dead even when this load fails.
  if (m_doc) xmlFreeDoc(Doc(m_doc));
  m_doc = nullptr;
  if (!path) return 0;
  std::string file;
  if (!xmltext::PathToUtf8(path, file)) return 1;  // an unusable name reads as a missing file
  // a missing file is an ordinary first run, not worth libxml2's warning
  if (access(file.c_str(), F_OK) != 0) return 1;
  // No network, no external entities: a settings file names nothing else.
  m_doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
  // A parse failure also leaves m_doc null and still returns 1.
  return 1;
}

int XMLParse::LoadXML(const wchar_t* text) {
  // No text is parsed here; a null text only drops the loaded document, and the result is always
  // 0.
  if (!text) {
    if (m_doc) xmlFreeDoc(Doc(m_doc));
    m_doc = nullptr;
  }
  return 0;
}

void** XMLParse::GetNode(void** node, const wchar_t* name, int index) const {
  if (!m_doc || !name || index < 0) return nullptr;
  std::string utf8;
  bool any = false;
  if (!NameArgument(name, utf8, any)) return nullptr;
  if (!node) {
    xmlNodePtr root = xmlDocGetRootElement(Doc(m_doc));
    // The root is found only by its exact name at index 0; "*" does not select it.
    if (!root || any || index != 0 || utf8 != reinterpret_cast<const char*>(root->name)) return nullptr;
    return Handle(root);
  }
  int seen = 0;
  // index counts matching children only: for children blank text, <a>, <b>, <a>, name "a" with
  // index 1 gives the second <a>, and "*" with index 1 gives <b>.
  for (xmlNodePtr child = Node(node)->children; child; child = child->next) {
    if (!Matches(child, utf8, any)) continue;
    if (seen++ == index) return Handle(child);
  }
  return nullptr;
}

int XMLParse::GetNamedNodeCount(void** node, const wchar_t* name) const {
  std::vector<void**> nodes;
  // The collected handles are discarded; only their count is returned.
  return GetNamedNodes(node, name, nodes);
}

int XMLParse::GetNamedNodes(void** node, const wchar_t* name, std::vector<void**>& nodes) const {
  nodes.clear();
  if (!m_doc || !node) return 0;
  std::string utf8;
  // A null name matches like "*"; a null node returns 0 instead of the root.
  bool any = !name;
  if (name && !NameArgument(name, utf8, any)) return 0;
  for (xmlNodePtr child = Node(node)->children; child; child = child->next) {
    if (Matches(child, utf8, any)) nodes.push_back(Handle(child));
  }
  return int(nodes.size());
}

int XMLParse::GetNodeName(void** node, std::wstring& name) const {
  if (!node) return 0;
  const xmlChar* n = Node(node)->name;
  // Text nodes report "text"; a node without a name gives an empty string, and the result is still
  // 1.
  name = n ? xmltext::FromUtf8(reinterpret_cast<const char*>(n)) : std::wstring();
  return 1;
}

int XMLParse::GetNodeValue(void** node, std::wstring& text) const {
  if (!node) return 0;
  return Content(Node(node), text) ? 1 : 0;
}

int XMLParse::GetOwnText(void** node, std::wstring& text) const {
  if (!node) return 0;
  xmlNodePtr element = Node(node);
  bool hasElements = false;
  // Whether any child element exists decides below if whitespace-only text counts.
  for (xmlNodePtr child = element->children; child && !hasElements; child = child->next)
    hasElements = child->type == XML_ELEMENT_NODE;
  std::string utf8;
  for (xmlNodePtr child = element->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE) {
      // Indentation between child elements is dropped, but "<a>  </a>" still yields its two
      // blanks.
      if (!child->content || (hasElements && xmlIsBlankNode(child))) continue;
      utf8 += reinterpret_cast<const char*>(child->content);
    } else if (child->type == XML_CDATA_SECTION_NODE) {
      if (child->content) utf8 += reinterpret_cast<const char*>(child->content);
    } else if (child->type == XML_ENTITY_REF_NODE) {
      if (xmlChar* content = xmlNodeGetContent(child)) {
        utf8 += reinterpret_cast<const char*>(content);
        xmlFree(content);
      }
    }
  }
  // No own text at all reports 0 and leaves text untouched.
  if (utf8.empty()) return 0;
  text = xmltext::FromUtf8(utf8.c_str());
  return 1;
}

bool XMLParse::IsElement(void** node) const { return node && Node(node)->type == XML_ELEMENT_NODE; }

const wchar_t* XMLParse::GetNodeValue(void** node) const {
  // thread_local: one buffer per thread, overwritten by the next call on that thread.
  thread_local wchar_t buffer[kValueChars];
  if (!node) return nullptr;
  xmlChar* content = xmlNodeGetContent(Node(node));
  if (!content) return nullptr;
  const size_t bytes = strlen(reinterpret_cast<const char*>(content));
  if (bytes == 0) {
    xmlFree(content);
    return nullptr;
  }
  // The check is on UTF-8 bytes; each wide character needs at least one byte, so text below the
  // limit always fits in the buffer.
  if (bytes >= size_t(kValueChars)) {
    wcscpy(buffer, L"(NULL)");
  } else {
    const std::wstring text = xmltext::FromUtf8(reinterpret_cast<const char*>(content));
    wcsncpy(buffer, text.c_str(), kValueChars - 1);
    buffer[kValueChars - 1] = 0;
  }
  xmlFree(content);
  return buffer;
}

int XMLParse::GetElementValue(void** node, const wchar_t* name, int index, std::wstring& text) const {
  if (!m_doc || !node || !name) return 0;
  // A null node is refused here, so this never reaches the root branch of GetNode.
  void** child = GetNode(node, name, index);
  return child ? GetNodeValue(child, text) : 0;
}

int XMLParse::GetAttributeCount(void** node) const {
  if (!node || Node(node)->type != XML_ELEMENT_NODE) return 0;
  int count = 0;
  for (xmlAttrPtr a = Node(node)->properties; a; a = a->next) ++count;
  return count;
}

int XMLParse::GetAttributeValue(void** node, int index, std::wstring& name, std::wstring& value) const {
  // Attributes are taken by position in document order; a negative index or a non-element gives 0.
  if (!node || index < 0 || Node(node)->type != XML_ELEMENT_NODE) return 0;
  xmlAttrPtr a = Node(node)->properties;
  for (int i = 0; a && i < index; ++i) a = a->next;
  if (!a || !a->name) return 0;
  xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
  const char* text = v ? reinterpret_cast<const char*>(v) : "";
  // A name or value over kLongText bytes reports 0 and leaves both outputs untouched.
  const bool fits = strlen(reinterpret_cast<const char*>(a->name)) <= xmltext::kLongText &&
                    strlen(text) <= xmltext::kLongText;
  if (fits) {
    name = xmltext::FromUtf8(reinterpret_cast<const char*>(a->name));
    value = xmltext::FromUtf8(text);
  }
  if (v) xmlFree(v);
  return fits ? 1 : 0;
}

int XMLParse::GetAttributeValue(void** node, const wchar_t* name, std::wstring& value) const {
  if (!node || !name) return 0;
  std::string utf8;
  if (!xmltext::ToUtf8(name, xmltext::kShortName, utf8)) return 0;
  value.clear();
  // A non-element or a missing attribute returns 1 with an empty value, so 1 does not prove the
  // attribute exists.
  if (Node(node)->type != XML_ELEMENT_NODE) return 1;
  xmlChar* v = xmlGetProp(Node(node), reinterpret_cast<const xmlChar*>(utf8.c_str()));
  if (!v) return 1;
  const bool fits = strlen(reinterpret_cast<const char*>(v)) <= xmltext::kLongText;
  if (fits) value = xmltext::FromUtf8(reinterpret_cast<const char*>(v));
  xmlFree(v);
  // An over-long value returns 0 with the value left empty by the clear above.
  return fits ? 1 : 0;
}

void XMLParse::ReleaseNode(void*** node) const {
  // Only the caller's handle is cleared; the node itself belongs to the document.
  if (node) *node = nullptr;
}
