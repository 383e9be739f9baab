/*
 * Tests the logging client when its log library cannot be loaded. Each call prints a diagnostic to
 * standard output and returns 0, and the library load is tried only once. Name lookups and formats
 * of odd sizes are checked through the captured output.
 */
#include <gtest/gtest.h>

#include <string>

#include "LogClient.h"

namespace {

// Counts overlapping matches too, because each search resumes one character past the last hit; for
// example, "aaa" holds "aa" twice.
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(LogClient, MissingLogLibraryPrintsItsLinesAndDoesNothingElse) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Log(L"first"), 0);
  EXPECT_EQ(LogEx(L"second %d %ls", 2, L"\u00e9t\u00e9"), 0);
  EXPECT_EQ(Log(L"third"), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(CountOf(out, "dyLog: dlopen ["), 1);
  EXPECT_EQ(CountOf(out, "no-such-app/event.dylib] error.\r\n"), 1) << out;
  // Each of the three calls repeats the failed entry-point lookup, while the dlopen message above
  // appears only once.
  EXPECT_EQ(CountOf(out, "dyLog: LogGetAddress [Log] [0x0] error.\r\n"), 3);
  EXPECT_EQ(dyLogInit(), nullptr);  // never tried again
}

TEST(LogClient, SmallNumberNamesPrintAsNumbers) {
  dyLogInit();
  testing::internal::CaptureStdout();
  EXPECT_EQ(LogGetAddress(reinterpret_cast<const char*>(uintptr_t(42))), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "dyLog: LogGetAddress [42] [0x0] error.\r\n");
}

TEST(LogClient, OverlongAndEmptyFormatsAreHarmless) {
  std::wstring longText(5000, L'x');
  testing::internal::CaptureStdout();
  EXPECT_EQ(LogEx(L"%ls", longText.c_str()), 0);  // a cut line is still offered
  EXPECT_EQ(LogEx(L""), 0);                      // nothing formatted: nothing logged
  const std::string out = testing::internal::GetCapturedStdout();
  // Only the overlong call reaches the lookup; the empty format returns before it.
  EXPECT_EQ(CountOf(out, "LogGetAddress [Log]"), 1);
}

}  // namespace
