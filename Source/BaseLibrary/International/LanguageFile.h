#pragma once
// One language file read whole: its name and its texts by key.
#include <map>
#include <string>

struct LanguageFile {
  std::wstring name;
  std::map<std::wstring, std::wstring> texts;
};

// False (and a log line) for a file that is missing, not XML, has another
// root or no name.
bool ReadLanguageFile(const std::string& path, LanguageFile& language);
