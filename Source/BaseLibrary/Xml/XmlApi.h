#pragma once
// The `xml` library: plain functions over opaque writer and reader handles,
// with wide names and texts. Writers make UTF-8 files with a declaration;
// readers take any encoding libxml2 detects. Node handles belong to their
// writer or reader and die with it.
#include <cwchar>

#include "Export.h"

#ifdef __cplusplus
#include <string>
#include <vector>
#endif

// Writer. The flags are kept for the callers' sake; a null encoding is UTF-8.
MV_CAPI void* XMLMakerCreate(unsigned flags, const wchar_t* encoding);
// A new last child of parent, or (parent null) the root element.
MV_CAPI void** XMLAddNode(void* writer, void** parent, const wchar_t* name);
MV_CAPI int XMLSetAttributeValue(void* writer, void** node, const wchar_t* name,
                                 const wchar_t* text);
// A child element holding the text as character data.
MV_CAPI int XMLAddElementValue(void* writer, void** parent, const wchar_t* name,
                               const wchar_t* text);
MV_CAPI void XMLMakerReleaseNode(void* writer, void*** node);
// Replaces the file whole: non-zero when the new file is in place; on
// failure the old file is left as it was.
MV_CAPI int XMLSave(void* writer, const wchar_t* path);
MV_CAPI void XMLMakerRelease(void* writer);

// Reader.
MV_CAPI void* XMLParserCreate(void);
// Non-zero when the file was read and is well-formed XML.
MV_CAPI int XMLLoad(void* reader, const wchar_t* path);
// Null parent: the root element when it has that name. Otherwise the
// index-th child of that name ("*": of any name) in document order.
MV_CAPI void** XMLGetNode(void* reader, void** parent, const wchar_t* name, int index);
MV_CAPI int XMLGetNamedNodeCount(void* reader, void** parent, const wchar_t* name);
// The texts below never cut: a text that does not fit `capacity` wide
// characters with its terminator gives 0 and an empty buffer. Non-zero when
// the element (attribute, node) was found; an empty element is found.
MV_CAPI int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, int index,
                               wchar_t* buffer, int capacity);
MV_CAPI int XMLGetAttributeValue(void* reader, void** node, const wchar_t* name,
                                 wchar_t* buffer, int capacity);
MV_CAPI int XMLGetNodeName(void* reader, void** node, wchar_t* buffer, int capacity);
MV_CAPI int XMLGetNodeValue(void* reader, void** node, wchar_t* buffer, int capacity);
MV_CAPI void XMLParserReleaseNode(void* reader, void*** node);
MV_CAPI void XMLParserRelease(void* reader);

#ifdef __cplusplus
// The element's whole text, of any length.
MV_EXPORT int XMLGetElementValue(void* reader, void** parent, const wchar_t* name, int index,
                                 std::wstring& text);
// The children of that name ("*": of any name) in document order, found in
// one pass; their number.
MV_EXPORT int XMLGetNamedNodes(void* reader, void** parent, const wchar_t* name,
                               std::vector<void**>& nodes);
#endif
