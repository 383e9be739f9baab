// The catalogue's state and the exported PFM calls.
#include <algorithm>
#include <cwchar>

#include "Profiles.h"
#include "ProfileTypes.h"

// A std::map, so iterating it yields formats sorted by name; the generated groups list their names
// in that order, and pointers from PFMGetFormat stay valid until the map is cleared.
std::map<std::wstring, ProfileFormat> g_proFormatList;
std::vector<std::unique_ptr<ProfileGroup>> g_proGroupList;
std::set<std::wstring> g_GroupFormats;
std::wstring g_strDefaultFormat;
std::optional<std::string> g_pLimitFormatString;

namespace {

// Copies at most N characters and zero-fills the rest: "Pad" in a 64-wide field gives 3 characters
// and 61 zeros, while a 20-character text in a 16-wide field fills all 16 with no terminator.
template <size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
  const size_t n = std::min(text.size(), N);
  wmemcpy(field, text.c_str(), n);
  wmemset(field + n, 0, N - n);
}

// Copies at most limit characters and always terminates (room for limit + 1).
void CopyText(wchar_t* out, const std::wstring& text, size_t limit) {
  // A null output writes nothing, so either output of PFMGetFormatSubInfo may be null.
  if (!out) return;
  const size_t n = std::min(text.size(), limit);
  wmemcpy(out, text.c_str(), n);
  out[n] = 0;
}

// Generated groups use the name as description too and leave the icon empty.
std::unique_ptr<ProfileGroup> GeneratedGroup(const wchar_t* name) {
  auto group = std::make_unique<ProfileGroup>();
  group->strName = name;
  group->strDescription = name;
  return group;
}

}  // namespace

bool IsAllowFourCC(uint32_t fourcc) {
  if (!g_pLimitFormatString) return true;
  // Built low byte first, as TypeFourCC packs it, between semicolons: MP4 gives ";MP4 ;", which is
  // found in the stored ";MPG2;MP4 ;" because neighbouring codes share one semicolon.
  char pattern[6] = {';', char(fourcc & 0xFF), char(fourcc >> 8 & 0xFF), char(fourcc >> 16 & 0xFF),
                     char(fourcc >> 24 & 0xFF), ';'};
  // The whole six bytes: a code with a zero byte matches nothing.
  return g_pLimitFormatString->find(pattern, 0, sizeof(pattern)) != std::string::npos;
}

bool FindFormatInGroups(const std::wstring& name) { return g_GroupFormats.count(name) != 0; }

// The filter is set before InitFormats because ReadFormat and InitGroup consult IsAllowFourCC
// while reading.
int PFMInit(const char* filter) {
  if (filter && filter[0]) g_pLimitFormatString = std::string(";") + filter;
  const bool loaded = InitFormats();
  // Runs even when no format loaded; its result is ignored.
  InitGroup();
  if (loaded) {
    auto others = GeneratedGroup(L"Others");
    auto all = GeneratedGroup(L"All Profiles");
    // Others takes the names no group-file group placed; All Profiles takes every name.
    for (const auto& entry : g_proFormatList) {
      if (!FindFormatInGroups(entry.first)) others->vecFormats.push_back(entry.first);
      all->vecFormats.push_back(entry.first);
    }
    g_proGroupList.push_back(std::move(others));
    g_proGroupList.push_back(std::move(all));
  }
  // Walks backwards so an erase never shifts an index still to be visited; this drops file groups
  // emptied by the filter, and Others when every format is grouped.
  for (size_t i = g_proGroupList.size(); i-- > 0;) {
    if (g_proGroupList[i]->vecFormats.empty()) g_proGroupList.erase(g_proGroupList.begin() + long(i));
  }
  return loaded ? 1 : 0;
}

void PFMUninit(void) {
  g_proGroupList.clear();
  g_proFormatList.clear();
  g_pLimitFormatString.reset();
}

int PFMGetGroupCount(void) { return int(g_proGroupList.size()); }

ProfileGroup* PFMGetGroupItem(int index) {
  if (index < 0 || size_t(index) >= g_proGroupList.size()) return nullptr;
  return g_proGroupList[size_t(index)].get();
}

int PFMGetGroupInfo(ProfileGroup* group, PFM_GROUP_INFO* info) {
  if (!group || !info) return 0;
  CopyField(info->szName, group->strName);
  CopyField(info->szDescription, group->strDescription);
  CopyField(info->szIcon, group->strIcon);
  return 1;
}

int PFMGetGroupForamtCount(ProfileGroup* group) {
  return group ? int(group->vecFormats.size()) : 0;
}

const wchar_t* PFMGetGroupForamtItemName(ProfileGroup* group, int index) {
  if (!group || index < 0 || size_t(index) >= group->vecFormats.size()) return nullptr;
  return group->vecFormats[size_t(index)].c_str();
}

// Exact, case-sensitive match on the format's Name.
ProfileFormat* PFMGetFormat(const wchar_t* name) {
  if (!name) return nullptr;
  const auto found = g_proFormatList.find(name);
  return found == g_proFormatList.end() ? nullptr : &found->second;
}

int PFMGetFormatInfo(ProfileFormat* format, PFM_FORMAT_INFO* info) {
  if (!format || !info) return 0;
  CopyField(info->szName, format->strName);
  CopyField(info->szFullName, format->strFullName);
  CopyField(info->szDescription, format->strDescription);
  CopyField(info->szExtention, format->strExtention);
  info->dwFourCC = format->dwType;
  return 1;
}

int PFMGetFormatSubInfo(ProfileFormat* format, const wchar_t* element, wchar_t* value,
                        wchar_t* def) {
  if (!format) return 0;
  // A null element is treated as a setting the format lacks.
  const auto found = element ? format->mapSettings.find(element) : format->mapSettings.end();
  if (found == format->mapSettings.end()) {
    CopyText(value, std::wstring(), 0);
    CopyText(def, std::wstring(), 0);
    return 0;
  }
  // Limits 511 and 127 leave room for the terminator in the 512 and 128 characters the caller
  // provides.
  CopyText(value, found->second.strValue, 511);
  CopyText(def, found->second.strDefault, 127);
  return 1;
}

const wchar_t* PFMGetDefaultFormatName(void) {
  return g_strDefaultFormat.empty() ? nullptr : g_strDefaultFormat.c_str();
}
