// The language library: which files become languages, in what order, and
// what it answers with and without a current language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "International.h"
#include "TestFiles.h"

namespace {

// The name goes into the attribute unescaped, so callers pass names without quotes or ampersands.
std::string Language(const std::string& name, const std::string& texts) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language name=\"" + name + "\" version=\"1.0\">" + texts +
         "</Language>\n";
}

// A folder with two good files (out of name order), a broken one, one of
// another root and one that does not match the pattern.
std::string MakeLanguages() {
  // Each call gets a fresh folder, so tests do not share files.
  const std::string dir = mvtest::MakeTempDir("lang");
  mvtest::WriteFile(dir + "/b.xml", Language("Beta", "<Text key=\"ok\">QkI=</Text>"));
  // Written after b.xml, so only sorting by file name can give Alpha index 0.
  mvtest::WriteFile(dir + "/a.xml", Language("Alpha", "<Text key=\"ok\">QUE=</Text><Text key=\"a b&amp;\">eA==</Text>"));
  mvtest::WriteFile(dir + "/c.xml", "this is <not xml");
  mvtest::WriteFile(dir + "/d.xml", "<?xml version=\"1.0\"?><Other name=\"X\"/>");
  // A Language root without a name attribute is refused too.
  mvtest::WriteFile(dir + "/e.xml", "<?xml version=\"1.0\"?><Language version=\"1.0\"/>");
  // A good language file that the "*.xml" pattern must not pick up.
  mvtest::WriteFile(dir + "/z.txt", Language("Zeta", ""));
  return dir;
}

// Widens byte by byte, which is only right for ASCII paths.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST(International, ReadsMatchingFilesInNameOrderAndSkipsBrokenOnes) {
  const std::string dir = MakeLanguages();
  // Only a.xml and b.xml of the five .xml files load.
  EXPECT_EQ(MLInit(Wide(dir + "/*.xml").c_str()), 2);
  ASSERT_EQ(MLGetLanguageCount(), 2);
  EXPECT_STREQ(MLGetLanguageName(0), L"Alpha");
  EXPECT_STREQ(MLGetLanguageName(1), L"Beta");
  // Indexes past either end give an empty text, not null.
  EXPECT_STREQ(MLGetLanguageName(2), L"");
  EXPECT_STREQ(MLGetLanguageName(-1), L"");
}

TEST(International, NoLanguageIsCurrentUntilOneIsLoaded) {
  MLInit(Wide(MakeLanguages() + "/*.xml").c_str());
  EXPECT_EQ(MLGetCurrentLanguageIndex(), -1);
  // No current language means no text, even for a key both files have.
  EXPECT_EQ(MLGetText(L"ok"), nullptr);
  EXPECT_EQ(MLLoadLanguageResByName(L"Beta"), 1);
  EXPECT_EQ(MLGetCurrentLanguageIndex(), 1);
  EXPECT_STREQ(MLGetText(L"ok"), L"QkI=");
  EXPECT_EQ(MLGetText(L"missing"), nullptr);
  EXPECT_EQ(MLGetText(nullptr), nullptr);
}

TEST(International, RefusedChoicesKeepTheCurrentLanguage) {
  MLInit(Wide(MakeLanguages() + "/*.xml").c_str());
  ASSERT_EQ(MLLoadLanguageRes(0), 1);
  // One past the last index is refused.
  EXPECT_EQ(MLLoadLanguageRes(2), 0);
  EXPECT_EQ(MLLoadLanguageRes(-1), 0);
  // Zeta lives only in z.txt, so it is no language.
  EXPECT_EQ(MLLoadLanguageResByName(L"Zeta"), 0);
  EXPECT_EQ(MLLoadLanguageResByName(nullptr), 0);
  // After four refused choices the first language is still current.
  EXPECT_EQ(MLGetCurrentLanguageIndex(), 0);
  // Keys are attributes, not element names: any text works.
  EXPECT_STREQ(MLGetText(L"a b&"), L"eA==");
}

TEST(International, AnEmptyOrMissingFolderHasNoLanguages) {
  EXPECT_EQ(MLInit(Wide(mvtest::MakeTempDir("empty") + "/*.xml").c_str()), 0);
  EXPECT_EQ(MLGetLanguageCount(), 0);
  EXPECT_EQ(MLGetCurrentLanguageIndex(), -1);
  EXPECT_EQ(MLLoadLanguageResByName(L"English"), 0);
  // A missing folder counts like an empty one.
  EXPECT_EQ(MLInit(L"/no/such/folder/*.xml"), 0);
  EXPECT_EQ(MLInit(nullptr), 0);
}

TEST(International, ARelativePatternIsTakenInTheApplicationFolder) {
  const std::string app = mvtest::MakeTempDir("app");
  const std::string langs = app + "/Languages";
  ASSERT_EQ(mvtest::RunProgram({"mkdir", langs}), 0);
  mvtest::WriteFile(langs + "/English.xml", Language("English", "<Text key=\"ok\">QUE=</Text>"));
  const std::string saved = mvtest::AppDir();
  // Points the application folder at the temp folder so the relative pattern resolves to its
  // Languages folder.
  setenv("MORVANTA_APP_DIR", app.c_str(), 1);
  EXPECT_EQ(MLInit(L"Languages/*.xml"), 1);
  setenv("MORVANTA_APP_DIR", saved.c_str(), 1);
  // The name outlives restoring the environment, because MLInit already read the files.
  EXPECT_STREQ(MLGetLanguageName(0), L"English");
}

}  // namespace
