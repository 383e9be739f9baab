// The per-user configuration folder and the removal of files in it.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "ConfigApi.h"
#include "PortUtils.h"

namespace {

constexpr size_t kFolderChars = 511;   // company and file names of the UTF-8 form
constexpr size_t kProductChars = 127;

// Creates the folder and any missing parents; existing ones are left as
// they are.
void MakeFolders(const std::string& path, mode_t mode) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (!part.empty()) mkdir(part.c_str(), mode);
    if (slash == std::string::npos) break;
  }
}

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (the
// password database's home when HOME is unset). No trailing "/".
std::string PreferencesFolder() {
  std::string dir;
  if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    dir = xdg;
  } else {
    std::string home;
    if (const char* h = getenv("HOME"); h && h[0]) {
      home = h;
    } else {
      std::vector<char> buf(16384);
      passwd pw;
      passwd* found = nullptr;
      if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    }
    if (home.empty()) return std::string();
    dir = home + "/.config";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool ToUtf8(const wchar_t* text, std::string& out) {
  out.clear();
  if (!text || !text[0]) return true;
  const size_t len = wcslen(text);
  std::vector<char> buf(len * 4 + 1);
  if (WtoUTF8(text, int(len), buf.data(), int(buf.size()), 1) != 0) return false;
  out = buf.data();
  return true;
}

// The folder for company and product as UTF-8, made when missing; the
// Preferences folder itself ends in "/".
bool ConfigFolder(const wchar_t* company, const wchar_t* product, std::string& out) {
  std::string base = PreferencesFolder();
  if (base.empty()) return false;
  MakeFolders(base, 0700);
  std::string companyUtf8, productUtf8;
  if (!ToUtf8(company, companyUtf8) || !ToUtf8(product, productUtf8)) return false;
  if (base == "/") base.clear();
  out = base;
  if (!company && !product) {
    out += "/.Configure";
    mkdir(out.c_str(), 0755);
    return true;
  }
  if (!companyUtf8.empty()) {
    out += "/" + companyUtf8;
    mkdir(out.c_str(), 0755);
  }
  if (!productUtf8.empty()) {
    out += "/" + productUtf8;
    mkdir(out.c_str(), 0755);
  }
  if (companyUtf8.empty() && productUtf8.empty()) out += "/";
  return true;
}

bool IsPlainFileName(const std::wstring& name) {
  return !name.empty() && name != L"." && name.find(L'/') == std::wstring::npos &&
         name.find(L"..") == std::wstring::npos;
}

int ClearFile(const wchar_t* company, const wchar_t* product, const wchar_t* file) {
  if (!file || !IsPlainFileName(file)) return 0;
  std::string folder, name;
  if (!ConfigFolder(company, product, folder) || !ToUtf8(file, name)) return 0;
  if (folder.empty() || folder.back() != '/') folder += "/";
  unlink((folder + name).c_str());  // never a folder: unlink, not remove
  return 1;
}

bool Widen(const char* text, size_t maxChars, std::wstring& out) {
  out.clear();
  if (!text) return true;
  const size_t bytes = strlen(text);
  std::vector<wchar_t> buf(bytes + 1);
  if (UTF8toW(text, int(bytes), buf.data(), int(bytes + 1), 1) != 0) return false;
  out = buf.data();
  return out.size() <= maxChars;
}

}  // namespace

int sysGetConfigurePathW(wchar_t* path, int size, const wchar_t* company, const wchar_t* product) {
  if (!path || size <= 0) return 0;
  path[0] = 0;
  std::string folder;
  if (!ConfigFolder(company, product, folder)) return 0;
  std::vector<wchar_t> wide(folder.size() + 1);
  if (UTF8toW(folder.c_str(), int(folder.size()), wide.data(), int(wide.size()), 1) != 0) return 0;
  const size_t len = wcslen(wide.data());
  if (len + 1 > size_t(size)) return 0;  // a cut path would name another folder
  wmemcpy(path, wide.data(), len + 1);
  return int(len);
}

int gClearConfigFile(const wchar_t* company, const wchar_t* product, const wchar_t* file) {
  return ClearFile(company, product, file);
}

int gClearConfigFileA(const char* company, const char* product, const char* file) {
  std::wstring c, p, f;
  if (!file || !Widen(company, kFolderChars, c) || !Widen(product, kProductChars, p) ||
      !Widen(file, kFolderChars, f))
    return 0;
  // null company or product count as empty: both null is the Preferences folder itself
  return ClearFile(c.c_str(), p.c_str(), f.c_str());
}
