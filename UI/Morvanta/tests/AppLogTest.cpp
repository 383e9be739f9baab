// The program's start and stop of the log service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppLog.h"
#include "LogClient.h"
#include "TestFiles.h"

namespace {

std::string Ascii(const std::vector<uint8_t>& utf16) {
  std::string text;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2)
    if (utf16[i + 1] == 0 && utf16[i] != 0) text += char(utf16[i]);
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// One sequence: the client's handle is once per program.
TEST(AppLog, AfterTheLibraryIsClosedLinesAreDroppedQuietly) {
  const std::string file = mvtest::MakeTempDir("log") + "/Morvanta.log";
  const std::wstring wide(file.begin(), file.end());
  LogInit(wide.c_str(), 1, 0, 0);
  EXPECT_NE(Log(L"while open"), 0);
  LogUninit();
  dyLogUninit();

  testing::internal::CaptureStdout();
  EXPECT_EQ(Log(L"after close"), 0);
  EXPECT_EQ(LogEx(L"after close %d", 2), 0);
  LogUninit();  // nothing to find: does nothing
  dyLogUninit();
  LogInit(wide.c_str(), 1, 0, 0);  // the library is not opened again
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "dyLog.h: LogInit error.\r");

  const std::string log = Ascii(mvtest::ReadFile(file));
  EXPECT_EQ(Count(log, "*LogInit*"), 1);
  EXPECT_EQ(Count(log, "*LogUninit*"), 1);
  EXPECT_EQ(Count(log, "while open"), 1);
  EXPECT_EQ(Count(log, "after close"), 0);
}

}  // namespace
