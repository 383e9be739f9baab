#pragma once
// The catalogue's records and the library's process-wide state.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct FormatAttrib {
  std::wstring strName;
  std::wstring strValue;
  std::wstring strDefault;
};

struct ProfileFormat {
  std::wstring strName;
  std::wstring strFullName;
  std::wstring strDescription;
  std::wstring strExtention;
  uint32_t dwType = 0;
  std::map<std::wstring, FormatAttrib> mapSettings;  // by element name
};

struct ProfileGroup {
  std::wstring strName;
  std::wstring strDescription;
  std::wstring strIcon;
  std::vector<std::wstring> vecFormats;  // in file order
};

// Formats by Name; a second format of a name already present is not added.
extern std::map<std::wstring, ProfileFormat> g_proFormatList;
extern std::vector<std::unique_ptr<ProfileGroup>> g_proGroupList;
// Names the group file placed in some group; kept by PFMUninit.
extern std::set<std::wstring> g_GroupFormats;
// Kept by PFMUninit.
extern std::wstring g_strDefaultFormat;
// ";" + the filter text, or none.
extern std::optional<std::string> g_pLimitFormatString;

bool IsAllowFourCC(uint32_t fourcc);
bool FindFormatInGroups(const std::wstring& name);
// Loads every profile file of the folder; true when the catalogue holds a format.
bool InitFormats();
bool LoadProfile(const std::wstring& path);
bool InitGroup();
