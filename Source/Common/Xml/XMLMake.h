#pragma once
// Builds an XML document element by element and writes it in a chosen
// encoding ("UTF-16" by default). Texts are always set as text, never as
// markup; names that are not XML names, texts holding characters XML cannot
// carry and over-long names or attribute values are refused, so a saved
// document always loads again.
#include <string>
#include <vector>

#include "Export.h"

class MV_EXPORT XMLMake {
 public:
  XMLMake(unsigned flags, const wchar_t* encoding);
  virtual ~XMLMake();
  XMLMake(const XMLMake&) = delete;
  XMLMake& operator=(const XMLMake&) = delete;

  // A new last child of parent, or (parent null) the new root element.
  void** AddNode(void** parent, const wchar_t* name);
  // A child element holding the text; names up to 127 bytes.
  int AddElementValue(void** parent, const wchar_t* name, const wchar_t* text);
  // Appends the text to the node's content.
  int SetNodeValue(void** node, const wchar_t* text);
  // Appends the text as a character data section, which a reader never
  // takes for layout; false for text that a section cannot hold.
  int AddCDataValue(void** node, const wchar_t* text);
  // Names up to 127 bytes, values up to 1023 bytes of UTF-8; a null value
  // is empty.
  int SetAttributeValue(void** node, const wchar_t* name, const wchar_t* value);
  // Writes the document without indentation. The file is replaced whole
  // (temporary file and rename): 1 when the new file is in place, else 0
  // and the old file is untouched.
  int Save(const wchar_t* path) const;
  // Whether a document exists; the text is not filled.
  int GetXML(std::wstring& text) const;
  void ReleaseNode(void*** node);

 private:
  void* m_doc = nullptr;  // xmlDocPtr
  unsigned m_flags;
  std::string m_encoding;
  std::vector<void*> m_formerRoots;  // replaced roots stay valid until we go
};
