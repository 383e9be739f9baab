/*
 * Builds a libxml2 document through opaque handles, each of which is the node pointer itself.
 * Every call converts its wide strings to UTF-8 through xmltext with a length limit and refuses
 * the call when conversion fails. AddNode with no parent creates or replaces the root; a replaced
 * root is kept in m_formerRoots and freed only in the destructor, so handles into it stay usable.
 * Save serialises into a memory buffer in m_encoding, then swaps in the whole file.
 */
#include "XMLMake.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdint>
#include <memory>

#include "ReplaceFile.h"
#include "XmlText.h"

namespace {

// Casts between the opaque handles and libxml2 types; no lookup, a handle is the node pointer.
xmlDocPtr Doc(void* doc) { return static_cast<xmlDocPtr>(doc); }
xmlNodePtr Node(void** node) { return reinterpret_cast<xmlNodePtr>(node); }
void** Handle(xmlNodePtr node) { return reinterpret_cast<void**>(node); }
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Text and CDATA nodes cannot be parents, so the adding methods check this first.
bool IsElement(void** node) { return node && Node(node)->type == XML_ELEMENT_NODE; }

// Deleter for unique_ptr, so the buffer is freed on every return path of Save.
struct BufferFree {
  void operator()(xmlBufferPtr b) const { xmlBufferFree(b); }
};

}  // namespace

XMLMake::XMLMake(unsigned flags, const wchar_t* encoding) : m_flags(flags) {
  xmlInitParser();
  // A null, empty or unconvertible encoding, or one converting to nothing, falls back to "UTF-16".
  if (!encoding || !encoding[0] || !xmltext::ToUtf8(encoding, xmltext::kLongText, m_encoding) ||
      m_encoding.empty())
    m_encoding = "UTF-16";
  m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

XMLMake::~XMLMake() {
  // Former roots are detached from the document, so they are freed separately.
  for (void* root : m_formerRoots) xmlFreeNode(static_cast<xmlNodePtr>(root));
  if (m_doc) xmlFreeDoc(Doc(m_doc));
}

void** XMLMake::AddNode(void** parent, const wchar_t* name) {
  if (!m_doc) return nullptr;
  std::string utf8;
  // Names are converted and checked as XML names before libxml2 sees them; an invalid name yields
  // null.
  if (!xmltext::ToXmlName(name, xmltext::kLongText, utf8)) return nullptr;
  if (parent) {
    if (!IsElement(parent)) return nullptr;
    return Handle(xmlNewChild(Node(parent), nullptr, X(utf8), nullptr));
  }
  xmlNodePtr root = xmlNewDocNode(Doc(m_doc), nullptr, X(utf8), nullptr);
  if (!root) return nullptr;
  // The displaced root is detached, not freed, and kept until destruction so its handles stay
  // valid.
  if (xmlNodePtr old = xmlDocSetRootElement(Doc(m_doc), root)) m_formerRoots.push_back(old);
  return Handle(root);
}

int XMLMake::AddElementValue(void** parent, const wchar_t* name, const wchar_t* text) {
  if (!m_doc || !IsElement(parent) || !text) return 0;
  std::string utf8Name, utf8Text;
  if (!xmltext::ToXmlName(name, xmltext::kShortName, utf8Name)) return 0;
  if (!xmltext::ToUtf8(text, xmltext::kUnlimited, utf8Text)) return 0;
  // the text is character data, not markup: "&" and "<" stay what they are
  return xmlNewTextChild(Node(parent), nullptr, X(utf8Name), X(utf8Text)) ? 1 : 0;
}

int XMLMake::SetNodeValue(void** node, const wchar_t* text) {
  if (!m_doc || !node || !text) return 0;
  std::string utf8;
  if (!xmltext::ToUtf8(text, xmltext::kUnlimited, utf8)) return 0;
  // Empty text adds nothing but still reports success.
  if (!utf8.empty()) xmlNodeAddContent(Node(node), X(utf8));
  return 1;
}

int XMLMake::AddCDataValue(void** node, const wchar_t* text) {
  if (!m_doc || !IsElement(node) || !text) return 0;
  std::string utf8;
  // "]]>" would close the section early, and the length must fit the int that xmlNewCDataBlock
  // takes.
  if (!xmltext::ToUtf8(text, xmltext::kUnlimited, utf8) || utf8.find("]]>") != std::string::npos ||
      utf8.size() > size_t(INT32_MAX))
    return 0;
  xmlNodePtr section = xmlNewCDataBlock(Doc(m_doc), X(utf8), int(utf8.size()));
  if (!section) return 0;
  if (!xmlAddChild(Node(node), section)) {
    // A section that could not be attached belongs to nothing, so it is freed here.
    xmlFreeNode(section);
    return 0;
  }
  return 1;
}

int XMLMake::SetAttributeValue(void** node, const wchar_t* name, const wchar_t* value) {
  if (!m_doc || !IsElement(node)) return 0;
  std::string utf8Name, utf8Value;
  if (!xmltext::ToXmlName(name, xmltext::kShortName, utf8Name)) return 0;
  if (!xmltext::ToUtf8(value ? value : L"", xmltext::kLongText, utf8Value)) return 0;
  // xmlSetProp replaces an attribute of the same name instead of adding a second one.
  return xmlSetProp(Node(node), X(utf8Name), X(utf8Value)) ? 1 : 0;
}

int XMLMake::Save(const wchar_t* path) const {
  if (!m_doc) return 0;
  std::string file;
  if (!xmltext::PathToUtf8(path, file)) return 0;
  std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
  if (!buffer) return 0;
  // Option 0 writes without indentation; a null context means the encoding is not known to
  // libxml2.
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), m_encoding.c_str(), 0);
  if (!save) return 0;  // unknown encoding
  const bool built = xmlSaveDoc(save, Doc(m_doc)) >= 0;
  // Close flushes the buffer, so both it and the save must succeed before any file is touched.
  if (xmlSaveClose(save) < 0 || !built) return 0;
  const xmlChar* bytes = xmlBufferContent(buffer.get());
  const size_t size = size_t(xmlBufferLength(buffer.get()));
  return ReplaceFileContent(file, [&](int fd) { return WriteAllBytes(fd, bytes, size); }) ? 1 : 0;
}

int XMLMake::GetXML(std::wstring&) const { return m_doc ? 1 : 0; }

void XMLMake::ReleaseNode(void*** node) {
  if (node) *node = nullptr;
}
