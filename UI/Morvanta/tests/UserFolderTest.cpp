// The user's standard folders from a user-dirs.dirs naming folders with
// blanks: each made, returned whole and without a trailing "/"; a buffer
// too small gives "".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QString>

#include <cstdlib>
#include <string>

#include "TestFiles.h"
#include "UserFolders.h"

namespace {

// One standard folder: the entry written to user-dirs.dirs, its path under $HOME, the path
// expected back, and the getter, which takes a buffer and its length in wide characters.
struct FolderCase {
  const char* key;          // user-dirs.dirs entry
  const char* written;      // its value after "$HOME/"
  const char* expected;     // the folder below $HOME
  void (*get)(wchar_t*, int);
};

// The cases cover doubled blanks with a trailing slash that must be dropped, a "%20" that must be
// kept literally, and a nested folder below HOME that must be made.
const FolderCase kFolders[] = {
    {"XDG_PICTURES_DIR", "My Pictures", "My Pictures", sysGetPicturePath},
    {"XDG_VIDEOS_DIR", "Home  Movies/", "Home  Movies", sysGetMoviePath},
    {"XDG_MUSIC_DIR", "media/My Music %20 x", "media/My Music %20 x", sysGetMusicPath},
    {"XDG_DOCUMENTS_DIR", "Docs and Notes", "Docs and Notes", sysGetDocumentPath},
};

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Utf8(const wchar_t* text) { return QString::fromWCharArray(text).toStdString(); }

class UserFolders : public testing::Test {
 protected:
  // Writes one KEY="$HOME/value" line per case into XDG_CONFIG_HOME. Both HOME and XDG_CONFIG_HOME
  // must be set, and for the first test the folders must not exist yet.
  void SetUp() override {
    home = getenv("HOME");
    std::string dirs;
    for (const FolderCase& c : kFolders) dirs += std::string(c.key) + "=\"$HOME/" + c.written + "\"\n";
    ASSERT_TRUE(mvtest::WriteFile(std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs", dirs));
  }
  std::string home;
};

TEST_F(UserFolders, EachIsMadeAndReturnedWhole) {
  for (const FolderCase& c : kFolders) {
    const std::string expected = home + "/" + c.expected;
    // The folder is absent before the first call, so the getter is what makes it.
    EXPECT_FALSE(IsFolder(expected)) << expected;
    wchar_t out[511];
    c.get(out, 511);
    EXPECT_EQ(Utf8(out), expected) << c.key;
    EXPECT_TRUE(IsFolder(expected)) << expected;
    // An existing folder is returned the same.
    wchar_t again[511];
    c.get(again, 511);
    EXPECT_EQ(Utf8(again), expected) << c.key;
  }
}

TEST_F(UserFolders, TooSmallGivesEmptyText) {
  for (const FolderCase& c : kFolders) {
    const std::wstring expected = QString::fromStdString(home + "/" + c.expected).toStdWString();
    // Room for the path and its terminator: a 14-character path needs 15.
    const int exact = int(expected.size()) + 1;
    wchar_t out[600];
    // Three sizes all short of exact: one less, half, and room for the terminator alone.
    for (int size : {exact - 1, exact / 2, 1}) {
      // Fills the buffer with '#' so that any write beyond the first element shows.
      std::wmemset(out, L'#', 600);
      c.get(out, size);
      EXPECT_EQ(out[0], L'\0') << c.key << " size " << size;
      for (int i = 1; i < 600; ++i) ASSERT_EQ(out[i], L'#') << c.key << " wrote past " << size;
    }
    std::wmemset(out, L'#', 600);
    c.get(out, exact);
    EXPECT_EQ(std::wstring(out), expected) << c.key;
    // The element just past the exact size is left untouched.
    EXPECT_EQ(out[exact], L'#');
    c.get(out, 0);  // nothing, and no crash
    // A null buffer with a positive size must also be handled; nothing is checked beyond not
    // crashing.
    c.get(nullptr, 511);
  }
}

}  // namespace
