/*
 * Tests the process-wide store. InitGlobalConfig opens one store behind the g-prefixed calls,
 * ShutdownGlobalConfig flushes and destroys it, and a second Init replaces the current store
 * without flushing it. TearDown shuts down whatever store a test left open. Without a store every
 * call returns 0 or null and leaves its outputs as they were. Other tests cover where relative or
 * missing file names end up, that Init and shutdown are logged, and a few text and Base64 routines
 * from the same interface.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "Config/ConfigApi.h"
#include "ConfigTestSupport.h"
#include "Log/LogService.h"

namespace {

using cfgtest::ReadUtf16;
using cfgtest::W;

class GlobalTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = mvtest::MakeTempDir("global"); }
  void TearDown() override { ShutdownGlobalConfig(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(GlobalTest, WithoutAStoreEverythingIsZeroOrNull) {
  EXPECT_EQ(gConfigFlush(), 0);
  EXPECT_EQ(gGetConfigStrPtr(L"k"), nullptr);
  std::wstring text = L"kept";
  EXPECT_EQ(gGetConfigStr(L"k", text), 0);
  EXPECT_EQ(text, L"kept");
  wchar_t buf[8] = L"kept";
  EXPECT_EQ(gGetConfigStrEx(L"k", buf, 8), 0);
  int i = 4;
  unsigned u = 4;
  double d = 4;
  EXPECT_EQ(gGetConfigInt(L"k", &i) + gGetConfigUint(L"k", &u) + gGetConfigDbl(L"k", &d), 0);
  // Each output kept its starting value of 4, so the sum is 4 + 4 + 4 = 12.
  EXPECT_EQ(i + int(u) + int(d), 12);
  EXPECT_EQ(gGetConfigAttribute(L"k", L"a"), nullptr);
  EXPECT_EQ(gSetConfigStr(L"k", L"v") + gSetConfigInt(L"k", 1) + gSetConfigUint(L"k", 1) +
                gSetConfigDbl(L"k", 1) + gSetConfigAttribute(L"k", L"a", L"v"),
            0);
  // Shutdown with no store returns 0, also when called twice.
  EXPECT_EQ(ShutdownGlobalConfig(), 0);
  EXPECT_EQ(ShutdownGlobalConfig(), 0);
}

TEST_F(GlobalTest, StoreLivesFromInitToShutdownWhichWritesIt) {
  const std::string file = Path("Morvanta.xml");
  ASSERT_EQ(InitGlobalConfig(W(file).c_str(), L"Configures", L"9.9", 7), 1);
  EXPECT_EQ(gSetConfigInt(L"/System/DisplayStyle", 3), 1);
  int style = 0;
  EXPECT_EQ(gGetConfigInt(L"/System/DisplayStyle", &style), 1);
  EXPECT_EQ(style, 3);
  EXPECT_STREQ(gGetConfigStrPtr(L"System.DisplayStyle"), L"3");
  EXPECT_EQ(gSetConfigStr(L"five", L"12345"), 1);
  wchar_t buf[8] = L"kept";
  // A capacity of 5 cannot hold five characters plus the terminator, so the get fails and leaves
  // the buffer unchanged. A capacity of 6 fits.
  EXPECT_EQ(gGetConfigStrEx(L"five", buf, 5), 0);
  EXPECT_STREQ(buf, L"kept");
  EXPECT_EQ(gGetConfigStrEx(L"five", buf, 6), 1);
  EXPECT_STREQ(buf, L"12345");
  EXPECT_EQ(gSetConfigAttribute(L"five", L"kind", L"digits"), 1);
  EXPECT_STREQ(gGetConfigAttribute(L"five", L"kind"), L"digits");
  EXPECT_EQ(gSetConfigUint(L"u", 7), 1);
  EXPECT_EQ(gSetConfigDbl(L"d", 0.5), 1);
  EXPECT_EQ(ShutdownGlobalConfig(), 1);
  // After shutdown there is no store, so gets return null.
  EXPECT_EQ(gGetConfigStrPtr(L"five"), nullptr);
  // version "1.0" whatever was asked for
  EXPECT_EQ(ReadUtf16(file),
            L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Configures version=\"1.0\">"
            L"<System><DisplayStyle>3</DisplayStyle></System><d>0.500000</d>"
            L"<five kind=\"digits\">12345</five><u>7</u></Configures>\n");
  // Reopening reads the value that the shutdown wrote.
  ASSERT_EQ(InitGlobalConfig(W(file).c_str(), nullptr, nullptr, 0), 1);
  unsigned u = 0;
  EXPECT_EQ(gGetConfigUint(L"u", &u), 1);
  EXPECT_EQ(u, 7u);
}

TEST_F(GlobalTest, ASecondInitReplacesTheStoreWithoutWritingIt) {
  ASSERT_EQ(InitGlobalConfig(W(Path("first.xml")).c_str(), nullptr, nullptr, 0), 1);
  gSetConfigStr(L"k", L"first");
  ASSERT_EQ(InitGlobalConfig(W(Path("second.xml")).c_str(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(gGetConfigStrPtr(L"k"), nullptr);
  EXPECT_EQ(gConfigFlush(), 1);
  EXPECT_TRUE(mvtest::ReadFile(Path("first.xml")).empty());  // not flushed (and freed: the sanitizer build checks)
  EXPECT_FALSE(mvtest::ReadFile(Path("second.xml")).empty());
}

TEST_F(GlobalTest, RelativeAndMissingNamesLieInTheApplicationFolder) {
  // log once first, so this program's log client has found event.dylib
  ASSERT_EQ(InitGlobalConfig(W(Path("warm.xml")).c_str(), nullptr, nullptr, 0), 1);
  const char* app = getenv("MORVANTA_APP_DIR");
  const std::string saved = app ? app : "";
  setenv("MORVANTA_APP_DIR", dir_.c_str(), 1);
  // A null name gives Config.xml in the folder named by the environment variable set just above.
  ASSERT_EQ(InitGlobalConfig(nullptr, nullptr, nullptr, 0), 1);
  gSetConfigStr(L"k", L"v");
  EXPECT_EQ(gConfigFlush(), 1);
  // A relative name is placed in that same folder.
  ASSERT_EQ(InitGlobalConfig(L"sub.xml", nullptr, nullptr, 0), 1);
  EXPECT_EQ(gConfigFlush(), 1);
  // A path of 601 characters is refused with 0.
  EXPECT_EQ(InitGlobalConfig((L"/" + std::wstring(600, L'n')).c_str(), nullptr, nullptr, 0), 0);
  // The variable is restored before the checks that might fail.
  setenv("MORVANTA_APP_DIR", saved.c_str(), 1);
  EXPECT_FALSE(mvtest::ReadFile(Path("Config.xml")).empty());
  EXPECT_FALSE(mvtest::ReadFile(Path("sub.xml")).empty());
}

TEST_F(GlobalTest, InitAndShutdownAreLogged) {
  // Loads the logging library directly, so that a log file can be started and stopped around one
  // Init and one shutdown.
  void* event = dlopen((mvtest::AppDir() + "/event.dylib").c_str(), RTLD_LAZY);
  ASSERT_NE(event, nullptr);
  auto logInit = reinterpret_cast<LogInitFn>(dlsym(event, "LogInit"));
  auto logUninit = reinterpret_cast<LogUninitFn>(dlsym(event, "LogUninit"));
  ASSERT_TRUE(logInit && logUninit);
  const std::string log = Path("Morvanta.log");
  logInit(W(log).c_str(), 1, 0, 0);
  InitGlobalConfig(W(Path("c.xml")).c_str(), nullptr, nullptr, 0);
  ShutdownGlobalConfig();
  logUninit();
  const std::wstring text = ReadUtf16(log);
  // Each message ends with CR LF twice, which leaves a blank line after it.
  EXPECT_NE(text.find(L"]  InitgConfig.\r\n\r\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"]  ClosegConfig.\r\n\r\n"), std::wstring::npos);
  dlclose(event);
}

TEST(TextRoutines, NumbersAndBase64) {
  char buf[16];
  // Base 16 is written with lowercase digits.
  EXPECT_STREQ(UintToStr(255, buf, 16), "ff");
  EXPECT_STREQ(UintToStr(255, buf, 10), "255");
  EXPECT_STREQ(UintToStr(4294967295u, buf, 10), "4294967295");
  EXPECT_EQ(StrToUint("ff", 16), 255u);
  EXPECT_EQ(StrToUint("42", 10), 42u);
  EXPECT_EQ(StrToUint(nullptr, 10), 0u);
  char text[16] = {0};
  // Three bytes encode to four characters with no padding. 'YWI=' decodes to two bytes when -1 is
  // passed as the length.
  EXPECT_EQ(xBase64Encode(text, reinterpret_cast<const unsigned char*>("abc"), 3), 4);
  EXPECT_STREQ(text, "YWJj");
  unsigned char bytes[8] = {0};
  EXPECT_EQ(xBase64Decode(bytes, "YWI=", -1), 2);
  EXPECT_EQ(bytes[1], 'b');
  // These output calls are only checked not to crash on these arguments, nulls included.
  gOutput(L"x");
  gOutputEx(0, L"x");
  gOutputImg(nullptr, nullptr);
}

}  // namespace
