/*
 * Tests GetAppPathA and GetAppPath. They give MORVANTA_APP_DIR when it is set, otherwise the
 * executable's folder, always without a trailing slash. When the capacity is too small they give
 * empty text rather than a cut path. The fixture saves and restores the variable around each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "AppPath.h"

namespace {

class AppPathTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* v = getenv("MORVANTA_APP_DIR");
    saved_ = v ? v : "";
    // had_ tells an unset variable apart from an empty one, so TearDown restores exactly the state
    // it found.
    had_ = v != nullptr;
  }
  void TearDown() override {
    if (had_) setenv("MORVANTA_APP_DIR", saved_.c_str(), 1);
    else unsetenv("MORVANTA_APP_DIR");
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(AppPathTest, DefaultsToTheExecutablesFolder) {
  unsetenv("MORVANTA_APP_DIR");
  char path[1024];
  GetAppPathA(path, sizeof(path));
  ASSERT_NE(path[0], 0);
  EXPECT_NE(path[strlen(path) - 1], '/');
  char exe[1024] = {0};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  // The executable's path from /proc must begin with the reported folder plus a slash.
  EXPECT_EQ(std::string(exe).rfind(std::string(path) + "/", 0), 0u);
}

TEST_F(AppPathTest, EnvironmentNamesTheFolderWithoutTrailingSlash) {
  setenv("MORVANTA_APP_DIR", "/opt/My Tool/app/", 1);
  char path[64];
  GetAppPathA(path, sizeof(path));
  EXPECT_STREQ(path, "/opt/My Tool/app");
  wchar_t wpath[64];
  GetAppPath(wpath, 64);
  EXPECT_STREQ(wpath, L"/opt/My Tool/app");
}

TEST_F(AppPathTest, TooSmallCapacityGivesEmptyTextNotACutPath) {
  setenv("MORVANTA_APP_DIR", "/opt/application", 1);
  char path[20];
  memset(path, 'x', sizeof(path));
  // "/opt/application" is 16 characters and needs 17 slots; with a capacity of 8 the result is
  // empty, and slot 8 keeps its 'x', so nothing is written past the capacity.
  GetAppPathA(path, 8);
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(path[8], 'x');
  wchar_t wpath[10];
  wmemset(wpath, L'x', 10);
  GetAppPath(wpath, 8);
  EXPECT_EQ(wpath[0], 0);
  EXPECT_EQ(wpath[8], L'x');
  // exactly enough room, terminator included
  GetAppPathA(path, 17);
  EXPECT_STREQ(path, "/opt/application");
}

}  // namespace
