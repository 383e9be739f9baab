/*
 * Loads every language file whose name matches a wildcard pattern into a process-wide list and
 * keeps one selected entry, whose texts MLGetText looks up by key. MLInit clears the list and the
 * selection first, so all other calls see nothing until it has run and found files. Indexes are
 * positions in the list, which follows the sorted order of the file names, and files that
 * ReadLanguageFile rejects are skipped. Returned text and name pointers point into the stored
 * entries and stay valid only until the next MLInit clears them.
 */
#include "International.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AppPath.h"
#include "LanguageFile.h"
#include "PortUtils.h"

namespace {

std::vector<LanguageFile> g_languages;
// -1 means no language is selected, so MLGetText returns null until MLLoadLanguageRes succeeds.
int g_current = -1;

std::string Utf8(const wchar_t* text) {
  // Four bytes per wide character plus a terminator covers the longest UTF-8 form of each
  // character. The resize on the next lines trims the string back to the text actually written.
  std::string out(wcslen(text) * 4 + 1, '\0');
  WtoUTF8(text, -1, &out[0], int(out.size()), 0);
  out.resize(strlen(out.c_str()));
  return out;
}

// The matching file names of the pattern's folder, sorted.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& mask) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    // Skips hidden names along with "." and "..".
    if (entry->d_name[0] == '.') continue;
    if (fnmatch(mask.c_str(), entry->d_name, FNM_PERIOD) == 0) names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir returns names in no set order, so sorting keeps language indexes the same from run to
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

MV_CAPI int MLInit(const wchar_t* pattern) {
  g_languages.clear();
  g_current = -1;
  if (!pattern || !pattern[0]) return 0;
  std::string path = Utf8(pattern);
  // A relative pattern is resolved against the application folder. If that folder cannot be found,
  // the call returns 0 with the list already cleared.
  if (path[0] != '/') {
    std::string app(4096, '\0');
    GetAppPathA(&app[0], int(app.size()));
    app.resize(strlen(app.c_str()));
    if (app.empty()) return 0;
    path = app + "/" + path;
  }
  const size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash + 1);
  for (const std::string& name : MatchingFiles(folder, path.substr(slash + 1))) {
    LanguageFile language;
    if (ReadLanguageFile(folder + name, language)) g_languages.push_back(std::move(language));
  }
  return int(g_languages.size());
}

MV_CAPI int MLLoadLanguageResByName(const wchar_t* name) {
  if (!name) return 0;
  for (size_t i = 0; i < g_languages.size(); ++i) {
    // If two files share a name, the first one in sorted order wins.
    if (g_languages[i].name == name) return MLLoadLanguageRes(int(i));
  }
  return 0;
}

MV_CAPI int MLLoadLanguageRes(int index) {
  if (index < 0 || size_t(index) >= g_languages.size()) return 0;
  g_current = index;
  return 1;
}

MV_CAPI const wchar_t* MLGetText(const wchar_t* key) {
  if (!key || g_current < 0) return nullptr;
  const auto& texts = g_languages[size_t(g_current)].texts;
  const auto found = texts.find(key);
  // The pointer refers to the stored string, so it dangles after the next MLInit.
  return found == texts.end() ? nullptr : found->second.c_str();
}

MV_CAPI int MLGetLanguageCount() { return int(g_languages.size()); }

MV_CAPI const wchar_t* MLGetLanguageName(int index) {
  // An out-of-range index gets an empty string rather than null.
  if (index < 0 || size_t(index) >= g_languages.size()) return L"";
  return g_languages[size_t(index)].name.c_str();
}

MV_CAPI int MLGetCurrentLanguageIndex() { return g_current; }
