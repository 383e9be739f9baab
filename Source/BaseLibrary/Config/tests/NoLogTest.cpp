/*
 * Runs the global store in a build without the logging library. Storing and reloading a value
 * still works, and the only other effect is a notice about the failed load printed on standard
 * output.
 */
#include <gtest/gtest.h>

#include <string>

#include "Config/ConfigApi.h"
#include "ConfigTestSupport.h"

namespace {

TEST(NoLogLibrary, TheStoreWorksAndOnlyTheNoticesAppear) {
  const std::string dir = mvtest::MakeTempDir("nolog");
  testing::internal::CaptureStdout();
  ASSERT_EQ(InitGlobalConfig(cfgtest::W(dir + "/c.xml").c_str(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(gSetConfigStr(L"k", L"v"), 1);
  EXPECT_EQ(ShutdownGlobalConfig(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("dyLog: dlopen ["), std::string::npos) << out;
  ASSERT_EQ(InitGlobalConfig(cfgtest::W(dir + "/c.xml").c_str(), nullptr, nullptr, 0), 1);
  EXPECT_STREQ(gGetConfigStrPtr(L"k"), L"v");
  ShutdownGlobalConfig();
}

}  // namespace
