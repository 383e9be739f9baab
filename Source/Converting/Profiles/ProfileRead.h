#pragma once
// Texts of a profile or group file through the outside xml library, cut at
// the lengths the catalogue keeps. Missing items read as empty texts, and so
// do the few the library will not hand over whole (attributes above 1023
// bytes, other texts above a million characters).
#include <cstddef>
#include <string>

namespace profiles {

std::wstring ElementText(void* reader, void** parent, const wchar_t* name, int index,
                         size_t limit);
std::wstring AttributeText(void* reader, void** node, const wchar_t* name, size_t limit);
std::wstring NodeName(void* reader, void** node, size_t limit);
std::wstring NodeText(void* reader, void** node, size_t limit);

// The folder "Profiles" of the application folder, and a file in it; empty
// when the application folder is unknown.
std::wstring ProfileFolder();
std::wstring ProfilePath(const std::wstring& name);
// Whether the path names a regular file (following links): a FIFO or device
// would block the parser's open for ever.
bool IsRegularFile(const std::wstring& path);

}  // namespace profiles
