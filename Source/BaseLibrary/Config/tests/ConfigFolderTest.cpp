/*
 * Tests the call that builds the configuration folder for a company and product name and creates
 * it on demand, and the call that deletes one file in that folder. SetUp points XDG_CONFIG_HOME at
 * a folder that does not exist yet under a fresh temporary folder, so every expected path is built
 * from prefs_. TearDown puts both environment variables back. The Folder helper fills its buffer
 * with '#' before the call, so a returned length that disagrees with where the terminator lands
 * fails the test. The clearing tests check that only plain file names inside the resolved folder
 * are removed and that every other name is refused with 0.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Config/ConfigApi.h"
#include "ConfigTestSupport.h"

namespace {

using cfgtest::W;

// Reports whether path names a folder. On success, when mode is given, it keeps only the
// permission bits, so the result compares directly with a value such as 0755.
bool IsFolder(const std::string& path, mode_t* mode = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (mode) *mode = st.st_mode & 0777;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* x = getenv("XDG_CONFIG_HOME");
    const char* h = getenv("HOME");
    // An unset variable is saved as an empty string, so TearDown sets it to empty rather than
    // removing it.
    savedXdg_ = x ? x : "";
    savedHome_ = h ? h : "";
    root_ = mvtest::MakeTempDir("prefs");
    // The path has a space and two levels that do not exist yet, so the first call has to create
    // the whole chain of folders.
    prefs_ = root_ + "/my prefs/nested";  // missing: made on demand
    setenv("XDG_CONFIG_HOME", prefs_.c_str(), 1);
  }
  void TearDown() override {
    setenv("XDG_CONFIG_HOME", savedXdg_.c_str(), 1);
    setenv("HOME", savedHome_.c_str(), 1);
  }
  std::wstring Folder(const wchar_t* company, const wchar_t* product, int* length = nullptr) {
    wchar_t path[512];
    // Because of the '#' fill, wcslen matches n only if the call wrote its terminator exactly at
    // index n.
    wmemset(path, L'#', 512);
    const int n = sysGetConfigurePathW(path, 512, company, product);
    if (length) *length = n;
    EXPECT_EQ(size_t(n), wcslen(path));
    return path;
  }
  std::string savedXdg_, savedHome_, root_, prefs_;
};

TEST_F(FolderTest, CompanyAndProductFoldersAreMadeOnDemand) {
  EXPECT_EQ(Folder(L"Velquor", L"Morvanta"), W(prefs_ + "/Velquor/Morvanta"));
  mode_t mode = 0;
  EXPECT_TRUE(IsFolder(prefs_ + "/Velquor", &mode));
  EXPECT_EQ(mode, 0755u);
  EXPECT_TRUE(IsFolder(prefs_ + "/Velquor/Morvanta", &mode));
  EXPECT_EQ(mode, 0755u);
  // the folder is usable at once: the global store writes its file there
  ASSERT_EQ(InitGlobalConfig(W(prefs_ + "/Velquor/Morvanta/Morvanta.xml").c_str(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(ShutdownGlobalConfig(), 1);
  EXPECT_TRUE(Exists(prefs_ + "/Velquor/Morvanta/Morvanta.xml"));
}

TEST_F(FolderTest, NullNamesMeanDotConfigureAndEmptyOnesThePreferencesFolder) {
  // Null names give a hidden '.Configure' folder, which is also created. Empty strings give the
  // preferences folder itself with a trailing slash.
  EXPECT_EQ(Folder(nullptr, nullptr), W(prefs_ + "/.Configure"));
  EXPECT_TRUE(IsFolder(prefs_ + "/.Configure"));
  EXPECT_EQ(Folder(L"", L""), W(prefs_ + "/"));
  EXPECT_EQ(Folder(L"Velquor", nullptr), W(prefs_ + "/Velquor"));
  EXPECT_EQ(Folder(nullptr, L"Solo"), W(prefs_ + "/Solo"));
  // The expected value is a wide literal because W widens one byte at a time and does not decode
  // UTF-8.
  EXPECT_EQ(Folder(L"\u00c9diteur", L"Produit"), W(prefs_) + L"/\u00c9diteur/Produit");
}

TEST_F(FolderTest, HomeDotConfigWithoutXdgConfigHome) {
  const std::string home = root_ + "/home";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Folder(L"V", L"P"), W(home + "/.config/V/P"));
  // A relative XDG_CONFIG_HOME is not used, and the result falls back to HOME/.config just as when
  // the variable is unset.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(Folder(L"V", L"P"), W(home + "/.config/V/P"));
}

TEST_F(FolderTest, TheBufferSizeIsHonoured) {
  const std::wstring expected = W(prefs_ + "/V/P");
  const int len = int(expected.size());
  std::vector<wchar_t> buf(size_t(len) + 4, L'#');
  // With a capacity equal to the path length there is no room for the terminator. The call returns
  // 0, leaves an empty string at buf[0] and touches nothing after it.
  EXPECT_EQ(sysGetConfigurePathW(buf.data(), len, L"V", L"P"), 0);  // no room for the terminator
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], L'#');
  EXPECT_EQ(buf[size_t(len)], L'#');
  // One more slot fits the path and its terminator. The returned length leaves the terminator out,
  // and buf[len+1] still holds '#'.
  EXPECT_EQ(sysGetConfigurePathW(buf.data(), len + 1, L"V", L"P"), len);
  EXPECT_EQ(std::wstring(buf.data()), expected);
  EXPECT_EQ(buf[size_t(len) + 1], L'#');
  // A null buffer and a zero capacity both return 0.
  EXPECT_EQ(sysGetConfigurePathW(nullptr, 512, L"V", L"P"), 0);
  EXPECT_EQ(sysGetConfigurePathW(buf.data(), 0, L"V", L"P"), 0);
}

TEST_F(FolderTest, ClearingDeletesOnlyPlainFileNamesInTheFolder) {
  const std::string folder = prefs_ + "/Velquor/Morvanta";
  Folder(L"Velquor", L"Morvanta");
  mvtest::WriteFile(folder + "/list.xml", std::string("x"));
  mvtest::WriteFile(prefs_ + "/Velquor/outside.xml", std::string("x"));
  // Deleting returns 1, and repeating it after the file is gone still returns 1.
  EXPECT_EQ(gClearConfigFile(L"Velquor", L"Morvanta", L"list.xml"), 1);
  EXPECT_FALSE(Exists(folder + "/list.xml"));
  EXPECT_EQ(gClearConfigFile(L"Velquor", L"Morvanta", L"list.xml"), 1);  // nothing there is fine
  // Names with a slash, '.', '..', an empty name and even 'x..y', which would stay inside the
  // folder, are all refused with 0. The file one level up stays.
  for (const wchar_t* bad : {L"../outside.xml", L"a/b", L"..", L".", L"", L"x..y"})
    EXPECT_EQ(gClearConfigFile(L"Velquor", L"Morvanta", bad), 0) << bad;
  EXPECT_EQ(gClearConfigFile(L"Velquor", L"Morvanta", nullptr), 0);
  EXPECT_EQ(gClearConfigFileA("Velquor", "Morvanta", "../outside.xml"), 0);
  EXPECT_TRUE(Exists(prefs_ + "/Velquor/outside.xml"));
  EXPECT_TRUE(IsFolder(folder));

  mvtest::WriteFile(folder + "/a.xml", std::string("x"));
  EXPECT_EQ(gClearConfigFileA("Velquor", "Morvanta", "a.xml"), 1);
  EXPECT_FALSE(Exists(folder + "/a.xml"));
  mvtest::WriteFile(prefs_ + "/top.xml", std::string("x"));
  EXPECT_EQ(gClearConfigFileA(nullptr, nullptr, "top.xml"), 1);  // null names: the preferences folder
  EXPECT_FALSE(Exists(prefs_ + "/top.xml"));
  // A product of 128 characters or a company of 512 characters makes the call return 0.
  EXPECT_EQ(gClearConfigFileA("Velquor", std::string(128, 'p').c_str(), "a.xml"), 0);
  EXPECT_EQ(gClearConfigFileA(std::string(512, 'c').c_str(), "P", "a.xml"), 0);
}

}  // namespace
