// Reading the profile files and the group file into the catalogue.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cwchar>
#include <string>
#include <vector>

#include "LogClient.h"
#include "PortUtils.h"
#include "ProfileRead.h"
#include "Profiles.h"
#include "ProfileTypes.h"
#include "XmlApi.h"

using profiles::AttributeText;
using profiles::ElementText;
using profiles::NodeName;
using profiles::NodeText;

namespace {

// Lengths the catalogue keeps of each text of the files.
constexpr size_t kExtentionChars = 127;
constexpr size_t kTypeChars = 4;
constexpr size_t kDisableChars = 3;
constexpr size_t kNameChars = 63;
constexpr size_t kLongChars = 127;
constexpr size_t kValueChars = 511;
constexpr size_t kDefaultFormatChars = 62;

// Owns a reader for one file.
class Reader {
 public:
  Reader() : m_reader(XMLParserCreate()) {}
  ~Reader() { XMLParserRelease(m_reader); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  void* get() const { return m_reader; }

 private:
  void* m_reader;
};

// The first four bytes of the text's UTF-8 over four blanks, the first
// character in the lowest byte.
uint32_t TypeFourCC(const std::wstring& type) {
  char utf8[kTypeChars * 4 + 1] = {0};
  WtoUTF8(type.c_str(), -1, utf8, int(sizeof(utf8)), 0);
  unsigned char bytes[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && utf8[i]; ++i) bytes[i] = static_cast<unsigned char>(utf8[i]);
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

bool Disabled(const std::wstring& text) {
  return !text.empty() && wcstol(text.c_str(), nullptr, 10) != 0;
}

void ReadFormat(void* reader, void** node) {
  const std::wstring extention = AttributeText(reader, node, L"Extention", kExtentionChars);
  const std::wstring type = AttributeText(reader, node, L"Type", kTypeChars);
  if (Disabled(AttributeText(reader, node, L"Disable", kDisableChars))) return;
  ProfileFormat format;
  format.strName = ElementText(reader, node, L"Name", 0, kNameChars);
  format.strFullName = ElementText(reader, node, L"FullName", 0, kLongChars);
  format.strDescription = ElementText(reader, node, L"Description", 0, kLongChars);
  format.strExtention = extention;
  format.dwType = TypeFourCC(type);
  if (!IsAllowFourCC(format.dwType)) return;
  // Every child from the fourth on is a setting; a later one of the same
  // name replaces the earlier. The children are listed in one pass, so a
  // long list costs no more than its length.
  std::vector<void**> children;
  XMLGetNamedNodes(reader, node, L"*", children);
  for (size_t i = 3; i < children.size(); ++i) {
    FormatAttrib attrib;
    attrib.strName = NodeName(reader, children[i], kNameChars);
    attrib.strValue = NodeText(reader, children[i], kValueChars);
    attrib.strDefault = AttributeText(reader, children[i], L"default", kLongChars);
    format.mapSettings[attrib.strName] = attrib;
  }
  g_proFormatList.emplace(format.strName, format);
}

bool HasXmlExtension(const wchar_t* name) {
  const wchar_t* dot = wcsrchr(name, L'.');
  return dot && wcscmp(dot + 1, L"xml") == 0;
}

// Regular files only: opening a FIFO would wait for a writer for ever. A
// link stays a link (skipped) also where the listing gives no type.
bool IsRegularEntry(DIR* dir, const dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_REG;
  struct stat st;
  return fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool LoadProfile(const std::wstring& path) {
  Reader reader;
  if (!XMLLoad(reader.get(), path.c_str())) return false;
  void** root = XMLGetNode(reader.get(), nullptr, L"FormatList", 0);
  if (!root) return false;
  std::vector<void**> formats;
  XMLGetNamedNodes(reader.get(), root, L"Format", formats);
  for (void** node : formats) ReadFormat(reader.get(), node);
  XMLParserReleaseNode(reader.get(), &root);
  return true;
}

bool InitFormats() {
  const std::wstring folder = profiles::ProfileFolder();
  std::vector<char> utf8(folder.size() * 4 + 1, 0);
  DIR* dir = nullptr;
  if (!folder.empty() && WtoUTF8(folder.c_str(), -1, utf8.data(), int(utf8.size()), 1) == 0)
    dir = opendir(utf8.data());
  if (dir) {
    while (const dirent* entry = readdir(dir)) {
      if (!IsRegularEntry(dir, entry)) continue;
      wchar_t name[256] = {0};
      if (UTF8toW(entry->d_name, -1, name, 256, 1) != 0) continue;
      if (!HasXmlExtension(name)) continue;
      const std::wstring path = profiles::ProfilePath(name);
      if (!LoadProfile(path)) LogEx(L"*** Failed to Load Profiles [%ls]", path.c_str());
    }
    closedir(dir);
  }
  return !g_proFormatList.empty();
}

bool InitGroup() {
  const std::wstring path = profiles::ProfilePath(L"Groups.sys");
  Reader reader;
  void** root = nullptr;
  if (profiles::IsRegularFile(path) && XMLLoad(reader.get(), path.c_str()))
    root = XMLGetNode(reader.get(), nullptr, L"GroupInfos", 0);
  if (!root) {
    LogEx(L"*** Failed to Load Group Profiles [%ls]", path.c_str());
    return false;
  }
  if (void** node = XMLGetNode(reader.get(), root, L"DefaultFormat", 0)) {
    g_strDefaultFormat = ElementText(reader.get(), root, L"DefaultFormat", 0, kDefaultFormatChars);
    XMLParserReleaseNode(reader.get(), &node);
  }
  std::vector<void**> groups;
  XMLGetNamedNodes(reader.get(), root, L"Group", groups);
  for (void** node : groups) {
    auto group = std::make_unique<ProfileGroup>();
    group->strName = AttributeText(reader.get(), node, L"Name", kNameChars);
    group->strDescription = AttributeText(reader.get(), node, L"Description", kLongChars);
    group->strIcon = AttributeText(reader.get(), node, L"Icon", kNameChars);
    std::vector<void**> items;
    XMLGetNamedNodes(reader.get(), node, L"Format", items);
    for (void** item : items) {
      const std::wstring name = NodeText(reader.get(), item, kLongChars);
      // A name no profile defines reads as FourCC 0, which only a filter refuses.
      const ProfileFormat* format = PFMGetFormat(name.c_str());
      const uint32_t fourcc = format ? format->dwType : 0;
      if (!IsAllowFourCC(fourcc)) continue;
      group->vecFormats.push_back(name);
      g_GroupFormats.insert(name);
    }
    g_proGroupList.push_back(std::move(group));
  }
  XMLParserReleaseNode(reader.get(), &root);
  return true;
}
