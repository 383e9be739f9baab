/*
 * Pulls texts out of the xml library, cuts them to a caller's limit, and locates the profile
 * folder. ElementText gets a std::wstring from the library and only cuts it. The attribute,
 * node-name and node-value readers go through ReadCut, which widens its buffer until the library
 * hands the text over. ProfilePath and IsRegularFile build on ProfileFolder, so an unknown
 * application folder yields an empty path, which IsRegularFile rejects because stat fails on it.
 */
#include "ProfileRead.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "AppPath.h"
#include "PortUtils.h"
#include "XmlApi.h"

namespace profiles {

namespace {

// The xml library gives a text whole or not at all; retries with wider
// buffers let a text longer than the limit be cut instead of lost.
constexpr size_t kWidestCapacity = size_t(1) << 20;

void Cut(std::wstring& text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
}

template <typename Read>
std::wstring ReadCut(Read read, size_t limit) {
  std::vector<wchar_t> buffer;
  // Capacity starts at limit + 1 for the terminator and grows sixteenfold up to the cap: for limit
  // 511 it tries 512, 8192, 131072 and 1048576, then gives up with an empty text.
  for (size_t capacity = limit + 1;; capacity = std::min(capacity * 16, kWidestCapacity)) {
    buffer.assign(capacity, 0);
    if (read(buffer.data(), int(capacity))) {
      // The text stops at the first zero the library wrote.
      std::wstring text(buffer.data());
      Cut(text, limit);
      return text;
    }
    if (capacity >= kWidestCapacity) return std::wstring();
  }
}

}  // namespace

std::wstring ElementText(void* reader, void** parent, const wchar_t* name, int index,
                         size_t limit) {
  std::wstring text;
  XMLGetElementValue(reader, parent, name, index, text);
  Cut(text, limit);
  return text;
}

std::wstring AttributeText(void* reader, void** node, const wchar_t* name, size_t limit) {
  return ReadCut(
      [&](wchar_t* buffer, int capacity) {
        return XMLGetAttributeValue(reader, node, name, buffer, capacity);
      },
      limit);
}

std::wstring NodeName(void* reader, void** node, size_t limit) {
  return ReadCut(
      [&](wchar_t* buffer, int capacity) {
        return XMLGetNodeName(reader, node, buffer, capacity);
      },
      limit);
}

std::wstring NodeText(void* reader, void** node, size_t limit) {
  return ReadCut(
      [&](wchar_t* buffer, int capacity) {
        return XMLGetNodeValue(reader, node, buffer, capacity);
      },
      limit);
}

std::wstring ProfileFolder() {
  // Zeroed so a call that writes nothing leaves app[0] empty.
  wchar_t app[4096] = {0};
  GetAppPath(app, 4096);
  // no application folder: no profiles, rather than "/Profiles"
  return app[0] ? std::wstring(app) + L"/Profiles" : std::wstring();
}

std::wstring ProfilePath(const std::wstring& name) {
  const std::wstring folder = ProfileFolder();
  return folder.empty() ? std::wstring() : folder + L"/" + name;
}

bool IsRegularFile(const std::wstring& path) {
  std::vector<char> utf8(path.size() * 4 + 1, 0);
  if (WtoUTF8(path.c_str(), -1, utf8.data(), int(utf8.size()), 0) != 0) return false;
  struct stat st;
  // stat follows links, unlike the loader's directory scan.
  return stat(utf8.data(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace profiles
