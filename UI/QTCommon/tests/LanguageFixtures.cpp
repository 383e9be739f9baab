/*
 * Helpers that write language source files, run the scrambling tool named by MV_TEXTSCRAMBLE over
 * them, and build a temporary application folder for the language tests. MakeAppFolder copies
 * English.xml from the real application folder, then for each extra language calls WriteSource and
 * RunTool, passing the English source from MV_ENGLISH_SOURCE so the tool can check each language
 * against it. Failures show up as gtest expectations rather than as return values or exceptions,
 * so a broken fixture marks the calling test failed and still carries on.
 */
#include "LanguageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PortUtils.h"
#include "TestFiles.h"

namespace langtest {

// One wide character per input byte, plus a terminator, is always enough room, because UTF-8 never
// decodes to more characters than it has bytes.
std::wstring Wide(const std::string& utf8) {
  std::vector<wchar_t> out(utf8.size() + 1);
  UTF8toW(utf8.c_str(), -1, out.data(), int(out.size()), 0);
  return std::wstring(out.data());
}

std::string WriteSource(const std::string& dir, const std::string& name, const Texts& texts) {
  std::string body = "# made by the test\n";
  for (const auto& [key, text] : texts) {
    std::string escaped;
    // Newlines become a backslash and "n", and backslashes are doubled, so each text stays on its
    // one tab-separated line; for example "a\b" is written as "a\\b".
    for (char c : text) {
      if (c == '\n')
        escaped += "\\n";
      else if (c == '\\')
        escaped += "\\\\";
      else
        escaped += c;
    }
    body += key + "\t" + escaped + "\n";
  }
  const std::string path = dir + "/" + name + ".txt";
  EXPECT_TRUE(mvtest::WriteFile(path, body));
  return path;
}

int RunTool(const std::string& name, const std::string& source, const std::string& out,
            const std::string& english, std::string* output) {
  std::vector<std::string> argv = {getenv("MV_TEXTSCRAMBLE"), "--name", name, "--out", out};
  if (!english.empty()) {
    argv.push_back("--english");
    argv.push_back(english);
  }
  argv.push_back(source);
  int status = -1;
  const std::string printed = mvtest::RunAndCaptureAll(argv, &status);
  if (output) *output = printed;
  return status;
}

std::string EnglishSource() { return getenv("MV_ENGLISH_SOURCE"); }

std::string MakeAppFolder(const std::vector<std::pair<std::string, Texts>>& more) {
  const std::string app = mvtest::MakeTempDir("app");
  std::filesystem::create_directories(app + "/Languages");
  std::filesystem::copy_file(mvtest::AppDir() + "/Languages/English.xml", app + "/Languages/English.xml");
  for (const auto& [name, texts] : more) {
    const std::string source = WriteSource(app, name, texts);
    EXPECT_EQ(RunTool(name, source, app + "/Languages/" + name + ".xml", EnglishSource()), 0);
  }
  return app;
}

}  // namespace langtest
