#pragma once
// Language files for the tests, written by the build's scrambling tool.
#include <string>
#include <utility>
#include <vector>

namespace langtest {

using Texts = std::vector<std::pair<std::string, std::string>>;

// Writes the source "key<TAB>text" lines (texts escaped for the tool).
std::string WriteSource(const std::string& dir, const std::string& name, const Texts& texts);
// Runs the tool; its exit status. english: the English source or empty.
int RunTool(const std::string& name, const std::string& source, const std::string& out,
            const std::string& english = std::string(), std::string* output = nullptr);
// The English source of the program.
std::string EnglishSource();
// A folder with Languages/English.xml of the application folder and, when
// given, more languages made from their sources. Returns the folder.
std::string MakeAppFolder(const std::vector<std::pair<std::string, Texts>>& more = {});

std::wstring Wide(const std::string& utf8);

}  // namespace langtest
