// Folder trees made and removed; links are never followed out of the tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <cstring>
#include <vector>

#include "FolderHelpers.h"
#include "TestFiles.h"
#include "WithoutPermissionOverride.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::wstring W(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }

// Files outside the target that links inside it point at.
struct Outside {
  Outside() : dir(mvtest::MakeTempDir("outside")) {
    fs::create_directories(dir + "/keep/sub");
    mvtest::WriteFile(dir + "/keep/a.bin", std::string("outside folder file\n"));
    mvtest::WriteFile(dir + "/keep/sub/b.bin", std::string("deeper outside file"));
    mvtest::WriteFile(dir + "/lone.txt", std::string("outside single file"));
  }
  void ExpectIntact() const {
    EXPECT_EQ(mvtest::ReadFile(dir + "/keep/a.bin"), std::vector<uint8_t>(
                                                          std::begin("outside folder file\n"),
                                                          std::end("outside folder file\n") - 1));
    const std::string b = "deeper outside file";
    EXPECT_EQ(mvtest::ReadFile(dir + "/keep/sub/b.bin"), std::vector<uint8_t>(b.begin(), b.end()));
    const std::string lone = "outside single file";
    EXPECT_EQ(mvtest::ReadFile(dir + "/lone.txt"), std::vector<uint8_t>(lone.begin(), lone.end()));
  }
  std::string dir;
};

// target/: files, hidden files, nested folders, a link to the outside
// folder, one to the outside file, a dangling link, a non-ASCII name.
std::string MakeTree(const Outside& outside) {
  const std::string root = mvtest::MakeTempDir("tree");
  const std::string t = root + "/target";
  fs::create_directories(t + "/n1/n2/n3");
  fs::create_directories(t + "/.hidden-dir");
  mvtest::WriteFile(t + "/file.txt", std::string("x"));
  mvtest::WriteFile(t + "/.hidden", std::string("h"));
  mvtest::WriteFile(t + "/.hidden-dir/f", std::string("h"));
  mvtest::WriteFile(t + "/n1/n2/n3/deep.bin", std::string("d"));
  mvtest::WriteFile(t + "/n1/\xc3\xa9t\xc3\xa9.txt", std::string("e"));
  fs::create_directory_symlink(outside.dir + "/keep", t + "/link-to-folder");
  fs::create_directory_symlink(outside.dir + "/keep", t + "/n1/n2/deep-link");
  fs::create_symlink(outside.dir + "/lone.txt", t + "/link-to-file");
  fs::create_symlink(root + "/nowhere", t + "/dangling");
  return t;
}

struct RemoveForm {
  const char* name;
  std::function<void(const std::string&)> remove;
  bool targetGoes;
};

const RemoveForm kForms[] = {
    {"wide", [](const std::string& p) { RecursiveDirRemove(W(p).c_str()); }, true},
    {"QString", [](const std::string& p) { RecursiveDirRemove(QString::fromStdString(p)); }, true},
    {"files", [](const std::string& p) { RecursiveFileRemove(QString::fromStdString(p)); }, false},
};

TEST(FolderRemove, EveryFormRemovesTheTreeAndNothingOutside) {
  for (const RemoveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    Outside outside;
    const std::string target = MakeTree(outside);
    // A sibling keeps the parent from being removed as empty.
    mvtest::WriteFile(fs::path(target).parent_path().string() + "/sibling", std::string("s"));
    form.remove(target);
    if (form.targetGoes) {
      EXPECT_FALSE(Exists(target));
    } else {
      // Emptied; the last sub-folder's removal may take the folder along.
      EXPECT_TRUE(!Exists(target) || (IsFolder(target) && fs::is_empty(target)));
    }
    EXPECT_TRUE(Exists(fs::path(target).parent_path().string() + "/sibling"));
    outside.ExpectIntact();
  }
}

TEST(FolderRemove, ATargetThatIsALinkLosesOnlyTheLink) {
  for (const RemoveForm& form : kForms) {
    SCOPED_TRACE(form.name);
    Outside outside;
    const std::string link = mvtest::MakeTempDir("linkdir") + "/target";
    fs::create_directory_symlink(outside.dir + "/keep", link);
    form.remove(link);
    EXPECT_FALSE(Exists(link));
    outside.ExpectIntact();
  }
}

TEST(FolderRemove, QStringFormAlsoRemovesEmptiedParents) {
  const std::string root = mvtest::MakeTempDir("rmpath");
  fs::create_directories(root + "/x/y/z/inner");
  mvtest::WriteFile(root + "/keep", std::string("k"));
  mvtest::WriteFile(root + "/x/y/z/inner/f", std::string("f"));
  RecursiveDirRemove(QString::fromStdString(root + "/x/y/z"));
  EXPECT_FALSE(Exists(root + "/x"));
  EXPECT_TRUE(Exists(root + "/keep"));

  // The wide form keeps the parents.
  fs::create_directories(root + "/p/q");
  RecursiveDirRemove(W(root + "/p/q").c_str());
  EXPECT_FALSE(Exists(root + "/p/q"));
  EXPECT_TRUE(IsFolder(root + "/p"));
}

TEST(FolderRemove, AFileOrNothingIsLeftAlone) {
  const std::string root = mvtest::MakeTempDir("plain");
  mvtest::WriteFile(root + "/f", std::string("f"));
  RecursiveDirRemove(W(root + "/f").c_str());
  RecursiveDirRemove(QString::fromStdString(root + "/f"));
  EXPECT_TRUE(Exists(root + "/f"));
  RecursiveDirRemove(W(root + "/missing").c_str());
  RecursiveDirRemove(static_cast<const wchar_t*>(nullptr));
  RecursiveDirRemove(QString());
  RecursiveFileRemove(QString());
  EXPECT_TRUE(IsFolder(root));
}

struct CreateCase {
  const char* name;
  std::string relative;  // under a fresh folder; '\\' is a separator
  bool result;
  std::string made;  // what exists afterwards ("" when nothing is checked)
};

TEST(FolderCreate, Table) {
  std::string longPath;
  while (longPath.size() < 1100) longPath += "/segment-of-forty-characters-in-length-x";
  const CreateCase cases[] = {
      {"mixed separators", "a/b\\c", true, "a/b/c"},
      {"backslashes only", "d\\e\\f", true, "d/e/f"},
      {"non-ASCII names", "\xc3\xa9t\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x93\x80", true,
       "\xc3\xa9t\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x93\x80"},
      {"existing path", "exists/already", true, "exists/already"},
      {"through a file", "afile/below", false, ""},
      {"trailing separator", "g/h/", true, "g/h"},
      {"1100 characters", longPath.substr(1), true, longPath.substr(1)},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = mvtest::MakeTempDir("create");
    fs::create_directories(base + "/exists/already");
    mvtest::WriteFile(base + "/afile", std::string("f"));
    const std::string full = base + "/" + c.relative;
    EXPECT_EQ(RecursiveDirCreate(W(full).c_str()), c.result);
    if (!c.made.empty()) {
      EXPECT_TRUE(IsFolder(base + "/" + c.made));
    }
    EXPECT_TRUE(Exists(base + "/afile"));
  }
  EXPECT_GT(longPath.size(), 1100u);
  EXPECT_FALSE(RecursiveDirCreate(L""));
  EXPECT_FALSE(RecursiveDirCreate(nullptr));
}

TEST(FolderCreate, MakesEachLevelWithMode0755) {
  const std::string base = mvtest::MakeTempDir("mode");
  const mode_t old = umask(0);
  EXPECT_TRUE(RecursiveDirCreate(W(base + "/m1/m2").c_str()));
  umask(old);
  for (const char* level : {"/m1", "/m1/m2"}) {
    struct stat st;
    ASSERT_EQ(stat((base + level).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
  }
}

TEST(DirectoryWritable, Table) {
  EXPECT_FALSE(directoryIsWriteAble(QString()));
  EXPECT_FALSE(directoryIsWriteAble("/proc"));  // refused even to root
  const std::string fresh = mvtest::MakeTempDir("writable");
  EXPECT_TRUE(directoryIsWriteAble(QString::fromStdString(fresh)));
  EXPECT_TRUE(fs::is_empty(fresh));
  // Taken names are skipped, and only the probe goes again.
  fs::create_directory(fresh + "/___temp__0__temp__");
  fs::create_symlink("/nowhere", fresh + "/___temp__1__temp__");
  EXPECT_TRUE(directoryIsWriteAble(QString::fromStdString(fresh)));
  EXPECT_EQ(std::distance(fs::directory_iterator(fresh), fs::directory_iterator()), 2);
  EXPECT_FALSE(directoryIsWriteAble(QString::fromStdString(fresh + "/missing")));
}

TEST(DirectoryWritable, ReadOnlyFolderIsNotWritableForOthers) {
  const std::string dir = mvtest::MakeTempDir("ro");
  chmod(dir.c_str(), 0555);
  {
    mvtest::WithoutPermissionOverride asAnyUser;
    EXPECT_TRUE(asAnyUser.Ok()) << strerror(asAnyUser.Error());
    EXPECT_FALSE(directoryIsWriteAble(QString::fromStdString(dir)));
  }
  chmod(dir.c_str(), 0755);
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
