// Shared main of the test programs: UTF-8 wide-text formatting, and a fresh
// home, configuration and temporary folder so no test touches the real ones.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestFiles.h"

// Each test program's own settings (application folder, source folder ...).
extern const char* const kMvTestEnv[];

int main(int argc, char** argv) {
  for (const char* const* e = kMvTestEnv; *e; ++e) {
    const std::string entry(*e);
    const size_t eq = entry.find('=');
    setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
  setlocale(LC_CTYPE, "C.UTF-8");
  const std::string root = mvtest::SessionRoot();
  const std::string home = root + "/home";
  const std::string tmp = root + "/tmp";
  std::filesystem::create_directories(home + "/.config");
  std::filesystem::create_directories(tmp);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  // Qt wants a runtime folder of the user's own (0700).
  const std::string runtime = root + "/runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Libraries print load banners ending in a bare "\r" before main runs;
  // in a test listing such a banner would glue onto the first suite name.
  fputs("\n", stdout);
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  // A filter that matches nothing must not pass silently.
  if (rc == 0 && testing::GTEST_FLAG(list_tests) == false &&
      testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    fprintf(stderr, "no test matched\n");
    rc = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
