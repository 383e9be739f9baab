/*
 * Wraps the XML writer and reader classes in functions that take them as untyped handles. Each
 * function returns 0 or null when its handle (and, for some, its node or path) is null. Text
 * getters go through CopyOut, which copies a value into the caller's buffer whole or not at all.
 * Node handles come from and go back to the same object through its GetNode/AddNode and
 * ReleaseNode calls.
 */
#include "XmlApi.h"

#include <string>

#include "Xml/XMLMake.h"
#include "Xml/XMLParse.h"

namespace {

XMLMake* Maker(void* writer) { return static_cast<XMLMake*>(writer); }
XMLParse* Parser(void* reader) { return static_cast<XMLParse*>(reader); }

// Copies the whole text or nothing.
int CopyOut(int found, const std::wstring& text, wchar_t* buffer, int capacity) {
  // The buffer is set to an empty string before the other checks, so on any later failure the
  // caller still sees "".
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  // Example: "abc" needs a capacity of 4 with its terminator. At capacity 3 this returns 0 and
  // leaves "" rather than a cut "ab".
  if (!found || text.size() + 1 > size_t(capacity)) return 0;
  wmemcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

}  // namespace

void* XMLMakerCreate(unsigned flags, const wchar_t* encoding) {
  // A null or empty encoding becomes UTF-8.
  return new XMLMake(flags, encoding && encoding[0] ? encoding : L"UTF-8");
}

void** XMLAddNode(void* writer, void** parent, const wchar_t* name) {
  return writer ? Maker(writer)->AddNode(parent, name) : nullptr;
}

int XMLSetAttributeValue(void* writer, void** node, const wchar_t* name, const wchar_t* text) {
  return writer ? Maker(writer)->SetAttributeValue(node, name, text) : 0;
}

int XMLAddElementValue(void* writer, void** parent, const wchar_t* name, const wchar_t* text) {
  return writer ? Maker(writer)->AddElementValue(parent, name, text) : 0;
}

void XMLMakerReleaseNode(void* writer, void*** node) {
  if (writer) Maker(writer)->ReleaseNode(node);
}

int XMLSave(void* writer, const wchar_t* path) {
  return writer && path ? Maker(writer)->Save(path) : 0;
}

// Deleting a null handle does nothing, so releasing null is allowed.
void XMLMakerRelease(void* writer) { delete Maker(writer); }

void* XMLParserCreate(void) { return new XMLParse(); }

int XMLLoad(void* reader, const wchar_t* path) {
  if (!reader || !path) return 0;
  // XMLParse answers 1 for a missing or malformed file too
  return Parser(reader)->Load(path) && Parser(reader)->HasDocument() ? 1 : 0;
}

void** XMLGetNode(void* reader, void** parent, const wchar_t* name, int index) {
  return reader ? Parser(reader)->GetNode(parent, name, index) : nullptr;
}

int XMLGetNamedNodeCount(void* reader, void** parent, const wchar_t* name) {
  return reader && parent ? Parser(reader)->GetNamedNodeCount(parent, name) : 0;
}

int XMLGetNamedNodes(void* reader, void** parent, const wchar_t* name,
                     std::vector<void**>& nodes) {
  // The output vector is emptied even when a handle is null, so a failed call never leaves older
  // nodes in it.
  nodes.clear();
  return reader && parent ? Parser(reader)->GetNamedNodes(parent, name, nodes) : 0;
}

int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, int index,
                       std::wstring& text) {
  // Cleared first, so a failed lookup always leaves text empty.
  text.clear();
  if (!reader || !parent || !name) return 0;
  void** node = Parser(reader)->GetNode(parent, name, index);
  if (!node) return 0;
  Parser(reader)->GetNodeValue(node, text);  // no content: found, empty
  return 1;
}

// Same lookup as the wstring form, but a value too long for the buffer makes the call return 0.
int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, int index,
                       wchar_t* buffer, int capacity) {
  std::wstring text;
  const int found = XMLGetElementValue(reader, parent, name, index, text);
  return CopyOut(found, text, buffer, capacity);
}

int XMLGetAttributeValue(void* reader, void** node, const wchar_t* name, wchar_t* buffer,
                         int capacity) {
  std::wstring text;
  const int found = reader && node ? Parser(reader)->GetAttributeValue(node, name, text) : 0;
  return CopyOut(found, text, buffer, capacity);
}

int XMLGetNodeName(void* reader, void** node, wchar_t* buffer, int capacity) {
  std::wstring text;
  const int found = reader && node ? Parser(reader)->GetNodeName(node, text) : 0;
  return CopyOut(found, text, buffer, capacity);
}

// Any node with a valid handle counts as found, so an element without content returns 1 with an
// empty string.
int XMLGetNodeValue(void* reader, void** node, wchar_t* buffer, int capacity) {
  std::wstring text;
  int found = 0;
  if (reader && node) {
    Parser(reader)->GetNodeValue(node, text);
    found = 1;
  }
  return CopyOut(found, text, buffer, capacity);
}

void XMLParserReleaseNode(void* reader, void*** node) {
  if (reader) Parser(reader)->ReleaseNode(node);
}

void XMLParserRelease(void* reader) { delete Parser(reader); }
