#pragma once
// Reads an XML file into a document and walks it by element name and
// position. Names and texts are wide (UTF-32). Node handles are libxml2
// nodes owned by the document; ReleaseNode only forgets a handle.
#include <string>
#include <vector>

#include "Export.h"

class MV_EXPORT XMLParse {
 public:
  XMLParse();
  virtual ~XMLParse();
  XMLParse(const XMLParse&) = delete;
  XMLParse& operator=(const XMLParse&) = delete;

  // 1 once the file was tried, also when it is missing or malformed (the
  // document is then empty); 0 for a null path, which frees the document.
  int Load(const wchar_t* path);
  // Reading from text is not supported: always 0.
  int LoadXML(const wchar_t* text);
  // Whether the last Load found a well-formed file.
  bool HasDocument() const { return m_doc != nullptr; }

  // Null node: the root element when its name is exactly `name`. Otherwise
  // the index-th child of that name; "*" matches every child that is not text.
  void** GetNode(void** node, const wchar_t* name, int index) const;
  // Children that are not text with that name ("*" or null: all of them).
  int GetNamedNodeCount(void** node, const wchar_t* name) const;
  // The same children themselves, in document order, in one pass.
  int GetNamedNodes(void** node, const wchar_t* name, std::vector<void**>& nodes) const;
  int GetNodeName(void** node, std::wstring& name) const;
  // All text below the node, whole; 0 for a null node or no content.
  int GetNodeValue(void** node, std::wstring& text) const;
  // The element's own text (its text, character data and entity
  // references), without its child elements' text; 0 for a null node or no
  // such text. Blanks between child elements are layout, not text, and are
  // left out.
  int GetOwnText(void** node, std::wstring& text) const;
  // Whether the node is an element (not a comment, instruction or reference).
  bool IsElement(void** node) const;
  // The same in a buffer of 512 characters per thread, overwritten by the
  // next call; "(NULL)" for content of 512 bytes or more.
  const wchar_t* GetNodeValue(void** node) const;
  int GetElementValue(void** node, const wchar_t* name, int index, std::wstring& text) const;
  int GetAttributeCount(void** node) const;
  // The index-th attribute in document order. A value longer than 1023
  // bytes of UTF-8 is refused (0), never cut.
  int GetAttributeValue(void** node, int index, std::wstring& name, std::wstring& value) const;
  // The named attribute, empty when missing: 1 whenever node and name are
  // given (names up to 127 bytes), 0 otherwise or for an over-long value.
  int GetAttributeValue(void** node, const wchar_t* name, std::wstring& value) const;
  void ReleaseNode(void*** node) const;

 private:
  void* m_doc = nullptr;  // xmlDocPtr
};
